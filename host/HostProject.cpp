#include "HostProject.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace {

const char* const kMagic = "TerravoxProject";
const char* const kProjectPath = "project";

std::string Escape(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      default: out += c;
    }
  }
  return out;
}

std::string Unescape(const std::string& s, int lineNo) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\\') { out += s[i]; continue; }
    if (++i == s.size()) throw EZqError("Project file line " + std::to_string(lineNo) + ": dangling escape");
    switch (s[i]) {
      case '\\': out += '\\'; break;
      case 't': out += '\t'; break;
      case 'r': out += '\r'; break;
      case 'n': out += '\n'; break;
      default: throw EZqError("Project file line " + std::to_string(lineNo) + ": unknown escape");
    }
  }
  return out;
}

std::vector<std::string> SplitTabs(const std::string& line) {
  std::vector<std::string> fields;
  size_t start = 0;
  for (;;) {
    size_t tab = line.find('\t', start);
    fields.push_back(line.substr(start, tab - start));
    if (tab == std::string::npos) return fields;
    start = tab + 1;
  }
}

}  // namespace

std::string TZqPluginDataStore::Get(int dataId, const std::string& key) const {
  auto it = p_items.find({dataId, key});
  return it == p_items.end() ? std::string() : it->second;
}

void TZqPluginDataStore::Set(int dataId, const std::string& key, const std::string& value) {
  p_items[{dataId, key}] = value;
}

void TZqPluginDataStore::Clear(int dataId) {
  std::erase_if(p_items, [&](const auto& item) { return item.first.first == dataId; });
}

TZqHostProject::TZqHostProject(std::string name) : p_name(std::move(name)) {
  // The scene's north edge follows the terrain's extent.
  p_terrain.SetOnResize([this](double aNorthSouth) { p_csOption.SetTerrainNorthSouthDistance(aNorthSouth); });
}

int32_t TZqHostProject::QueryInterface(const TGUID& iid, void** out) {
  if (AnswerInterface<IZqUnknown, IZqPersistentObject, IZqProjectForRoad>(this, iid, out)) return S_OK;
  *out = nullptr;
  return E_NOINTERFACE;
}

std::string TZqHostProject::GetPluginData(int dataId, const std::string& key) {
  return p_data.Get(dataId, key);
}

void TZqHostProject::SetPluginData(int dataId, const std::string& key, const std::string& value) {
  p_data.Set(dataId, key, value);
  p_modified = true;
}

void TZqHostProject::ClearPluginData(int dataId) {
  p_data.Clear(dataId);
  p_modified = true;
}

void TZqHostProject::SaveToFile(const std::string& fileName) {
  std::ostringstream text;
  text << kMagic << "\t1\n" << "name\t" << Escape(p_name) << "\n";
  for (const auto& [idKey, value] : p_data.Items())
    text << "data\t" << kProjectPath << "\t" << idKey.first << "\t" << Escape(idKey.second) << "\t"
         << Escape(value) << "\n";

  // Written beside the target and renamed, so a failed write never leaves a
  // half-written project in place of a good one.
  const std::string temp = fileName + ".tmp";
  {
    std::ofstream file(temp, std::ios::binary | std::ios::trunc);
    file << text.str();
    file.close();
    if (!file) {
      std::remove(temp.c_str());
      throw EZqError("Cannot write project file \"" + fileName + "\"");
    }
  }
  std::error_code ec;
  std::filesystem::rename(temp, fileName, ec);
  if (ec) {
    std::remove(temp.c_str());
    throw EZqError("Cannot write project file \"" + fileName + "\": " + ec.message());
  }
  p_modified = false;
}

std::unique_ptr<TZqHostProject> TZqHostProject::LoadFromFile(const std::string& fileName) {
  std::ifstream file(fileName, std::ios::binary);
  if (!file) throw EZqError("Cannot open project file \"" + fileName + "\"");
  std::string line;
  int lineNo = 0;
  auto fail = [&](const std::string& why) {
    return EZqError("Project file \"" + fileName + "\" line " + std::to_string(lineNo) + ": " + why);
  };
  if (!std::getline(file, line) || (++lineNo, SplitTabs(line) != std::vector<std::string>{kMagic, "1"}))
    throw fail("not a Terravox project file");
  auto project = std::make_unique<TZqHostProject>(std::string());
  while (std::getline(file, line)) {
    ++lineNo;
    if (line.empty()) continue;
    std::vector<std::string> f = SplitTabs(line);
    if (f[0] == "name" && f.size() == 2) {
      project->p_name = Unescape(f[1], lineNo);
    } else if (f[0] == "data" && f.size() == 5) {
      if (f[1] != kProjectPath) throw fail("unknown object \"" + f[1] + "\"");
      int id = 0;
      try {
        size_t used = 0;
        id = std::stoi(f[2], &used);
        if (used != f[2].size()) throw std::invalid_argument(f[2]);
      } catch (const std::exception&) {
        throw fail("bad data id \"" + f[2] + "\"");
      }
      project->p_data.Set(id, Unescape(f[3], lineNo), Unescape(f[4], lineNo));
    } else {
      throw fail("unknown record");
    }
  }
  return project;
}
