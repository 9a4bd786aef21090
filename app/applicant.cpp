/*
 * Holds the application state the program shares, and resets all but VersionText.
 */
#include "applicant.h"

ApplicantRecord Applicant;
RecordProgress Progress;
std::string VersionText;

void ClearApplicantRecord() {
  Applicant = ApplicantRecord{};
  Progress = RecordProgress{};
}
