// Outside tools the tests compare against. A test that needs one skips
// visibly (GTEST_SKIP) where it is not installed.
#pragma once

#include <optional>
#include <string>

// Whether a program of that name is on the PATH.
bool ZqToolInstalled(const std::string& aName);

// Whether xmllint finds the document well-formed; nullopt when xmllint is
// not installed.
std::optional<bool> ZqXmllintAccepts(const std::string& aDocument);
