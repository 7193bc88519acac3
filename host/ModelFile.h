// The stand-in host's model files: one model resource as the project file
// keeps it (kind, name, colour, box, group), without its GUID, which the
// importing project gives.
//
//   TerravoxModel<TAB>1
//   model  car|truck|signal|object|character|scene NAME RRGGBB MINX MINY MINZ MAXX MAXY MAXZ (GROUP)
//
// Fields are escaped as in the project file; a last line may end without
// LF, and CR LF line ends read as LF. Anything else is refused: another
// record, a second model, a box whose minimum lies above its maximum.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "ZqCore/ZqTypes.h"

class TZqHostDBObject;
class TZqHostWorld;

struct TZqModelFileRecord {
  std::string kind;  // the record's word: "car" ... "scene"
  std::string name;
  uint32_t colour = 0;  // 0xRRGGBB
  TPoint3D min, max;
  int group = -1;  // -1: the kind's own
};

// Reads a model file's bytes; EZqError ("Model file SOURCE line N: why")
// when they are no model file.
TZqModelFileRecord ZqReadModelFile(std::string_view bytes, const std::string& source);
// The record's model added to the world, with group aGroup unless it is -1
// (then the file's).
TZqHostDBObject* ZqAddFileModel(TZqHostWorld& world, const TZqModelFileRecord& record, int aGroup = -1);
