#include "row_form.h"

SaveBuffer FormBuffer{};

void ApplyEditStyle() {}
void RunRowForm(const RowFormSpec&) {}
void EditPersonalForm() {}
void EditBbsForm() {}
