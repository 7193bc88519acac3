// What Glintwork's windows ask of the plug-in object: the host's repaint
// and the rebuilding of its chunks' display lists.
#pragma once

#include <string>

class IGlintworkWindowHost {
 public:
  virtual void InvalidateScreens() = 0;
  virtual void RemakeChunksDisplayLists() = 0;
  // The host's data folder ("" without the host).
  virtual std::string DataRootFolder() = 0;

 protected:
  ~IGlintworkWindowHost() = default;
};
