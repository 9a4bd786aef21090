// Writes TAVIX.APP, the application the sysop sends to a coordinator.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "applicant.h"
#include "read_result.h"

constexpr const char* ApplicationFileName = "TAVIX.APP";

// The file's lines by name, as indices (from 0) into ApplicationFileLines().
namespace AppLine {
enum : size_t {
  Title,
  Notice,
  Blank,
  PersonalRule,
  FullName,
  StreetAddress,
  CityState,
  ZipCode,
  Birthday,
  VoicePhone,
  BbsRule,
  BbsName,
  BbsPhone1,
  ModemType1,
  BbsPhone2,
  ModemType2,
  BbsSoftware,
  Mailer,
  InternetAddress,
  FidoNode,
  BbsStartDate,
  SubDomain,
  AnswersRule,
  HubOrHostAnswer,
  GamesAnswer,
  EmailAnswer,
  ModeratorAnswer,
  InternalRule,
  InternalUse,
  InternalBlank,
  NodeNumber,
  HostNumber,
  EmailDomain,
  DateProcessed,
  ClosingBlank,
  Instructions,
  Count
};
}  // namespace AppLine

// The 36 lines of the file from the record, without their CR LF.
std::vector<std::string> ApplicationFileLines();
// The 36 lines of the file, each with its CR LF.
std::string ApplicationFileText();

// The CR LF lines of a text, without their line ends; the fault is the
// first line that does not end in CR LF.
ReadResult<std::vector<std::string>> SplitApplicationLines(std::string_view text);
// The record from the first 36 lines of an application, its texts byte for
// byte, when every label, fixed line and answer is as Joinkit writes it and
// no text is longer than 255 characters; else the earliest wrong line.
ReadResult<ApplicantRecord> ReadApplicationLines(const std::vector<std::string>& lines);

// Checks, without creating or changing anything, that the file can be
// created or replaced at `path`; where it cannot, stops the program with the
// error and place that writing it would give. A FIFO found here is opened
// (never blocking) and kept open for the write, so its reader stays.
void CheckApplicationFile(const std::string& path = ApplicationFileName);
// Clears the screen and writes the file; a failure stops the program with
// its I/O error number.
void WriteApplicationFile(const std::string& path = ApplicationFileName);
// Closes a FIFO kept open by the check and not written; every run starts
// and ends with it.
void ReleaseApplicationFile();

// Reads an application that Joinkit wrote at `path`, for the sysop to amend:
// the record byte for byte, every question answered, the mailer list's row
// from the mailer's text. A file that is no such application gives its
// earliest wrong line and what was expected there (ReadFault::Text names
// the file).
ReadResult<SavedApplication> LoadApplicationFile(const std::string& path);
