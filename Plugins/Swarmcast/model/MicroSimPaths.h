// Where files named inside a simulation file are looked for.
#pragma once

#include <string>

// The path aPath of a simulation file read from aSimulationFile, inside that
// file's folder; "\" separates as "/" does. An absolute path, or one that
// climbs out of the folder, is refused: false, and the host log names it.
// A simulation made in the editor (no file) uses absolute paths as given.
bool ResolveSimulationPath(const std::string& aSimulationFile, const std::string& aPath,
                           std::string& aResult);
// The file name of aPath without folder, "\" counting as a separator.
std::string SimulationPathFileName(const std::string& aPath);
