// The applicant record that the screens fill in and the file writer reads.
#pragma once

#include <array>
#include <cstdint>
#include <string>

struct ApplicantRecord {
  // Indexed 1..4 (index 0 unused): hub or host, games information, e-mail
  // access, moderator. 0 = no, 1 = yes.
  std::array<uint8_t, 5> Answers{};
  std::string SubDomain;
  std::string Mailer;
  std::string BbsPhone1;
  std::string BbsPhone2;
  std::string ModemType1;
  std::string ModemType2;
  std::string BbsName;
  std::string BbsSoftware;
  std::string BbsStartDate;
  std::string FidoNode;
  std::string InternetAddress;
  std::string FullName;
  std::string StreetAddress;
  std::string CityState;
  std::string ZipCode;
  std::string Birthday;
  std::string VoicePhone;
};

extern ApplicantRecord Applicant;
extern std::string VersionText;

// Every text empty, every answer no.
void ClearApplicantRecord();
