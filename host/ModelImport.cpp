// Model files read into the project on a plug-in's request. A refused file
// is told to the host's log and adds nothing.
#include <fstream>
#include <functional>

#include "HostProject.h"
#include "ModelFile.h"
#include "Vcl/Classes.h"
#include "ZqCore/ZqStreams.h"

namespace {

// The file's bytes; EZqError naming it when it cannot be read.
std::string ReadModelBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw EZqError("Model file \"" + path + "\" cannot be read");
  return ZqReadRest(in);
}

// The model of the file, added when it is of the kind wanted (a 3D model
// or an MD3 character); nullptr, reported, when it is none.
TZqHostDBObject* AddModel(TZqHostWorld& world, const std::function<std::string()>& bytes, const std::string& source,
                          bool character, int group) {
  try {
    const TZqModelFileRecord record = ZqReadModelFile(bytes(), source);
    const bool isCharacter = record.kind == "character";
    if (isCharacter != character || record.kind == "scene")
      throw EZqError("Model file \"" + source + "\": a " + record.kind + " is no " +
                     (character ? "character model" : "3D model"));
    return ZqAddFileModel(world, record, group);
  } catch (const EZqError& e) {
    world.Report(e.what());
    return nullptr;
  }
}

}  // namespace

int TZqHostProject::ImportModelFromStream(TStream& stream, int aGroup) {
  auto rest = [&] {
    std::string bytes;
    char buffer[4096];
    for (int64_t got; (got = stream.Read(buffer, sizeof buffer)) > 0;) bytes.append(buffer, static_cast<size_t>(got));
    return bytes;
  };
  if (!AddModel(*p_world, rest, "stream", false, aGroup)) return 0;
  p_modified = true;
  return GetModelResourceCount();
}

int TZqHostProject::ImportThreeDeeStudioModel(const std::string& path, int) {
  if (!AddModel(*p_world, [&] { return ReadModelBytes(path); }, path, false, -1)) return 0;
  p_modified = true;
  return GetModelResourceCount();
}

IZqQuakeIII* TZqHostProject::ImportCharacterModel(const std::string& path) {
  auto* model = dynamic_cast<IZqQuakeIII*>(AddModel(*p_world, [&] { return ReadModelBytes(path); }, path, true, -1));
  if (model) p_modified = true;
  return model;
}
