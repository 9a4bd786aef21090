// The two pop-up row forms, Personal Information and BBS Information.
#pragma once

#include <string>
#include <vector>

#include "applicant.h"
#include "toolkit/video.h"

struct RowFormRow {
  const char* Label;     // 22 characters ending in ':'
  const char* HelpLine;  // written exactly, trailing spaces included
  std::string ApplicantRecord::*Field;  // nullptr on the last row, which ends the form
};

struct RowFormSpec {
  int Left, Top, Right, Bottom;  // the pop-up's frame
  const char* Title;
  int WorkLeft, WorkTop, WorkRight, WorkBottom;  // window set back after each help line
  std::vector<RowFormRow> Rows;
  bool ShowsValuesOnOpen;
};

extern SaveBuffer FormBuffer;
// The two forms' rows, which the line mode asks too.
extern const RowFormSpec PersonalFormSpec;
extern const RowFormSpec BbsFormSpec;

void RunRowForm(const RowFormSpec& form);
void EditPersonalForm();
void EditBbsForm();
