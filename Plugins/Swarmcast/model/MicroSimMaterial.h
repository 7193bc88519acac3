// A state's texture replacement: the picture that a named texture of the
// element's host model shows from that state on.
//
// The play step queues replacements and the camera hook, where the host's
// OpenGL context is current, applies them; a history keeps what each
// texture was last given, so a picture is applied once until it changes.
#pragma once

#include <map>
#include <string>

#include "formats/XMLObject.h"

class SimulationClass;
struct IZqModelInstance;
struct IZqTexture;

class MicroSimMaterialClass : public TXMLObject {
 public:
  MicroSimMaterialClass() : TXMLObject("Material") {}
  std::string p_Name;      // texture base name
  std::string p_FilePath;  // replacement picture
  SimulationClass* p_parentSimulation = nullptr;

  void ImportAttributes(const TAttributesImpl& aAttributes) override;
  void ExportAttributes(TAttributesImpl& aAttributes) override;

  // Queues the picture for the instance's texture named p_Name.
  void SetToModel(IZqModelInstance* aInstance);
  // Applies the queued pictures and empties the queue.
  static void UpdateAllTextures();
  static void ClearMaterialUpdateHistory();
  // What is queued and what was applied, texture by texture.
  static std::map<IZqTexture*, std::string> QueuedUpdates();
  static std::map<IZqTexture*, std::string> UpdateHistory();
};
