// A lot definition: one parking lot read from a lot drawing (".pfr"), its
// element tree, the per-kind display options, and the vertex buffers it is
// drawn and exported from.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "ParkingElement.h"
#include "ZqCore/ZqTypes.h"
#include "ZqGL/ZqGLVBuffer.h"
#include "ZqPluginCore/ZqBase.h"

class TBitmap;
class TZqOpenGL;
struct IZqTexture;
struct IZqUnknown;

// A drawing that cannot be read: the message names the drawing and, where
// the fault lies inside it, the line.
class EParkingLotError : public EZqError {
 public:
  using EZqError::EZqError;
};

class ParkingLotClass : public TObject {
 public:
  // From a drawing file. Raises EParkingLotError when the file cannot be
  // opened or read; no lot is made then.
  ParkingLotClass(const std::string& aXmlFile, double aX, double aZ, double aLengthParking, double aWidthParking,
                  double aThickness, const TGUID& aCObjectInsId);
  // From drawing text kept in a project; takes over aThumbnail (may be none).
  ParkingLotClass(const std::string& aText, double aThickness, const TGUID& aCObjectInsId,
                  Owned<TBitmap> aThumbnail);
  ~ParkingLotClass() override;

  // An independent copy for a placed lot: the same GUID, its own elements
  // and buffers, the source's thumbnail and texture shared, not owned.
  Owned<ParkingLotClass> Clone() const;
  // True when no placed lot refers to this definition: aParkingIds holds
  // the definition GUID of each placed lot.
  bool CanDelete(const std::vector<TGUID>& aParkingIds) const;

  // The lot's own top-level element of the named kind; an outline replaces
  // the lot's outline. None for a name that is no kind.
  ParkingElementClass* AddElement(std::string_view aName, double aLineWidth, int32_t aCount);

  // Option setters: pass the option to the elements, store it and mark the
  // buffers that it changes.
  void SetElementColor(int32_t aElementId, uint32_t aColor);
  void SetElementLineWidth(int32_t aElementId, double aLineWidth);
  void SetElementThickness(int32_t aElementId, double aThickness);
  void SetElementVisible(int32_t aElementId, bool aVisible);
  void SetElementNewTexture(int32_t aElementId, bool aNewTexture);
  void SetElementTextureStretched(int32_t aElementId, bool aIsStretched);
  void SetElementTextureUnit(int32_t aElementId, double aTextureLength, double aTextureWidth);
  void SetElementsScale(double aScale);
  void SetTexture(IZqTexture* aTexture);

  // Rebuilds out-of-date geometry: with a view into the lot's own buffers,
  // without one into the export copies.
  void GenerateVA(TZqOpenGL* aView, IZqTexture* aTexture);
  // Draws with the current GL context of aView; sets no transform.
  void Draw(TZqOpenGL* aView);
  // The lot's geometry for the host's model export; aSender is not used.
  ZqGeometricalDataExportObjectArray OnExportGeometricalData(IZqUnknown* aSender);

  void InitVBO();
  void InitSwap();
  ZqGLVBufferObjectClass* GetVBOSwap(TZqOpenGL* aView, ZqGLVBufferObjectClass* aBuffer) const;
  void CopyAndAddInSwapAll();
  void InitColors();
  void InitVisibility();
  void InitThickness();

  // ---- properties
  ParkingElementOutlineClass* GetOutLine() const { return elementOutline.get(); }
  double GetThickness() const { return p_thickness; }
  // The extent times the scale: x and z from the nodes (z as the drawing's
  // y), y from 0 to the outline height.
  GLPointType GetMinimums() const;
  GLPointType GetMaximums() const;
  const TGUID& GetGuid() const { return p_guid; }
  void SetGuid(const TGUID& aGuid) { p_guid = aGuid; }
  const TGUID& GetCObjectInsId() const { return p_cObjectInsId; }
  void SetCObjectInsId(const TGUID& aId) { p_cObjectInsId = aId; }
  int32_t GetId() const { return p_id; }
  void SetId(int32_t aId) { p_id = aId; }
  const std::string& GetXml() const { return p_xml; }
  void SetXml(const std::string& aXml) { p_xml = aXml; }
  TBitmap* GetThumbnail() const { return p_thumbnail; }
  // Takes over aThumbnail; the one held before is freed unless shared.
  void SetThumbnail(Owned<TBitmap> aThumbnail);
  const std::string& GetName() const { return p_name; }
  void SetName(const std::string& aName) { p_name = aName; }
  IZqTexture* GetTexture() const { return p_texture; }
  double GetScale() const { return p_scale; }
  bool GetIsClone() const { return isClone; }
  void SetIsClone(bool aIsClone) { isClone = aIsClone; }
  // What the reader skipped ("" when nothing): unknown element kinds and
  // nodes outside every element, in one message.
  const std::string& GetReadMessage() const { return p_readMessage; }
  // How often GenerateVA found something to rebuild.
  int GetRebuildCount() const { return p_rebuildCount; }

  // Per-kind options, by kind id.
  std::array<uint32_t, kParkingElementKindCount> p_colors{};
  std::array<bool, kParkingElementKindCount> p_visibles{};
  uint32_t GetColor(int32_t aElementId) const { return p_colors.at(static_cast<size_t>(aElementId)); }
  bool GetVisible(int32_t aElementId) const { return p_visibles.at(static_cast<size_t>(aElementId)); }
  // The width of stalls, arrows, lanes, symbols and boarding areas (0 for
  // the other kinds).
  double GetLineWidth(int32_t aElementId) const;

  double x = 0, z = 0, lengthParking = 0, widthParking = 0;
  int32_t depthElement = 0;
  bool first = false;
  ParkingElementArray elements;
  Owned<ParkingElementOutlineClass> elementOutline;
  std::vector<ParkingElementClass*> tempElements;

  double p_lineWidthStall = 0, p_lineWidthArrow = 0, p_lineWidthLane = 0, p_lineWidthDisability = 0,
         p_lineWidthBoarding = 0;
  double p_heightStop = 0, p_heightOutline = 0;
  bool p_textureSretchedOutline = false;
  double p_textureLengthOutline = 0, p_textureWidthOutline = 0;
  bool p_textureRatioOutline = false;

  Owned<ZqGLVBufferObjectClass> p_elementStopGLVBO, p_elementStallGLVBO, p_elementLaneGLVBO,
      p_elementOutlineTopGLVBO, p_elementOutlineBottomGLVBO, p_elementOutlineSidesGLVBO, p_elementBoardingGLVBO,
      p_elementDisabilityHeadGLVBO, p_elementDisabilityBodyGLVBO, p_elementDisabilityChairGLVBO;
  StepVBOArray p_elementArrowGLVBOArray, p_elementArrowGLVBOArrayForSwap;
  // Export copies by buffer, in the order they were entered.
  std::vector<std::pair<ZqGLVBufferObjectClass*, Owned<ZqGLVBufferObjectClass>>> p_swap;

 private:
  friend class ParkingLotReader;
  ParkingLotClass() = default;  // bare, for Clone
  void Construct(double aThickness, const TGUID& aCObjectInsId);
  void Complete();
  void LoadXml(const std::string& aFileName);
  void LoadString(const std::string& aText);
  void ParseWithSax(std::string_view aBytes, const std::string& aSourceName);
  // The ten fixed buffers in their field order.
  std::array<ZqGLVBufferObjectClass*, 10> FixedBuffers() const;
  Owned<ZqGLVBufferObjectClass>* SwapCopy(ZqGLVBufferObjectClass* aKey);
  void FreeExportArrows();

  IZqTexture* p_texture = nullptr;
  TGUID p_guid;
  double p_thickness = 0;
  GLPointType p_minimums, p_maximums;
  TGUID p_cObjectInsId;
  int32_t p_id = 0;
  std::string p_xml;
  TBitmap* p_thumbnail = nullptr;  // owned unless a clone
  std::string p_name;
  double p_scale = 0;
  bool isClone = false;
  std::string p_readMessage;
  int p_rebuildCount = 0;
};
