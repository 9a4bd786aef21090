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

// What the application file cannot hold, kept in the draft beside the
// record: which questions were answered and the mailer list's row, so that a
// resumed run offers the answers given and opens the list on its row.
struct RecordProgress {
  std::array<bool, 5> Answered{};  // indexed as ApplicantRecord::Answers
  int MailerRow = -1;              // 0-based; -1: none picked
  bool Loaded = false;             // the record came from a draft or a file
};

// An application read back from a draft or from a file Joinkit wrote.
struct SavedApplication {
  ApplicantRecord Record;
  RecordProgress Progress;
};

extern ApplicantRecord Applicant;
extern RecordProgress Progress;
extern std::string VersionText;

// Every text empty, every answer no, nothing answered or picked.
void ClearApplicantRecord();
