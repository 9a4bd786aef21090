// The three cursor shapes: normal, hidden and the insert shape.
#pragma once

void SetCursorVisible(bool visible);
void CursorNormal();
void CursorInsert();
