// Legion animation files written without their entity end tags: the check
// that finds them and the repair that puts an end tag after every activity.
#pragma once

#include <istream>
#include <ostream>
#include <string>

// True as soon as a line holds "</ENTITY>"; reads no line past it.
// A read error raises EZqError.
bool LegionHasEntityEndTag(std::istream& aIn);
// Copies every line in order, each with its own line end, and after each
// line holding "</ACTIVITY>" a line of two tabs and "</ENTITY>". A read
// error raises EZqError.
void RepairLegionLines(std::istream& aIn, std::ostream& aOut);

// The same on a file. A file that cannot be opened or read raises
// EZqError naming it.
bool LegionFileHasEntityEndTag(const std::string& aPath);
// Replaces the file by its repaired text in one step: when anything fails
// an EZqError passes on and the file is left as it was.
void RepairLegionFile(const std::string& aPath);
