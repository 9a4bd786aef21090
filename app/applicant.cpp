#include "applicant.h"

ApplicantRecord Applicant;
std::string VersionText;

void ClearApplicantRecord() { Applicant = ApplicantRecord{}; }
