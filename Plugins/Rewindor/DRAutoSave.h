// Names of recording files: the ".RR" extension every saved recording gets,
// and the name and folder an auto-save writes to.
#pragma once

#include <string>
#include <string_view>

// The name with its extension replaced by ".RR" unless it is exactly ".RR"
// (".rr" is replaced too); a name without one gets it.
std::string DRWithRecordingExtension(const std::string& aFileName);

// A scenario or project name as a part of a file name: separators, "..",
// control characters and characters no file name can hold become "_".
std::string DRFileNamePart(const std::string& aText);

// "yyyy-mm-dd_hh-nn-ss" and "yyyy-mm-dd" of a TDateTime (days since
// 30 December 1899, the fraction the time of day).
std::string DRFormatFileDateTime(double aDateTime);
std::string DRFormatFileDate(double aDateTime);

// Where an auto-save goes: "<date time>_[<scenario>]_[<project>]_Replay.RR"
// in aFolder, or in its sub-folder of the date with aMakeDateFolder. Joined
// with "/"; the caller makes the folder.
struct DRAutoSaveTarget {
  std::string Folder;
  std::string FileName;  // with the folder
};
DRAutoSaveTarget DRAutoSaveTargetOf(double aDateTime, const std::string& aScenario, const std::string& aProject,
                                    const std::string& aFolder, bool aMakeDateFolder);

// "hh:nn:ss" of a TDateTime's time of day.
std::string DRFormatTimeOfDay(double aDateTime);

// Reads "yyyy-mm-dd_hh-nn-ss" as a TDateTime; false for anything else
// (a date or time that does not exist included).
bool DRParseFileDateTime(std::string_view aText, double& aDateTime);

// What an automatic file name tells of its recording. The bracket groups
// are read from the end: the one before "_Replay" is the project, the one
// before that the scenario, so names holding "_" stay whole.
struct DRAutomaticNameType {
  bool HasDateTime = false;
  double DateTime = 0;
  bool HasScenario = false;
  std::string Scenario;
  bool HasProject = false;
  std::string Project;
};
// A file name without folder. False when the name without its extension
// does not end in "_Replay"; a name whose first 19 characters are no date
// and time gives nothing else.
bool DRReadAutomaticName(std::string_view aName, DRAutomaticNameType& aResult);
