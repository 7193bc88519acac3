/*
 * Reads a lot drawing from XML into an outline and a list of elements, keeps options per kind, and
 * fills, draws and exports the vertex buffers made from them. Setters change the elements and mark
 * the buffers they affect; GenerateVA refills marked buffers at the next draw or export. With a
 * view it works on the live buffers, without one on the export copies in p_swap. Construction
 * loads the tree first, then makes the buffers and pushes defaults and scale into the elements. A
 * clone has elements and buffers of its own but shares texture and thumbnail.
 */
#include "ParkingLot.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#include "ParkingLotUtils.h"
#include "Vcl/Graphics.h"
#include "ZqCore/ZqStrings.h"
#include "ZqGL/ZqGLEntry.h"
#include "ZqGL/ZqGLHelpers.h"
#include "ZqPluginControls/ZqOpenGL.h"
#include "ZqPluginCore/ZqTexture.h"
#include "ZqSAX/ZqSAX.h"
#include "ZqCore/ZqStreams.h"

namespace {

// Drawings give millimetres; the lot keeps metres.
constexpr double kMetresPerMillimetre = 0.001;
// Start of the extent search, positive for the minimums and negative for the maximums, so that the
// first node inside this range replaces both.
constexpr float kFarExtent = 4294967296.0f;

std::string WithoutCrLf(std::string aText) {
  std::string out;
  out.reserve(aText.size());
  for (size_t i = 0; i < aText.size(); ++i) {
    // A carriage return is dropped only when a line feed follows; a lone one, also at the very end
    // of the text, is kept.
    if (aText[i] == '\r' && i + 1 < aText.size() && aText[i + 1] == '\n') continue;
    out += aText[i];
  }
  return out;
}

// These helpers accept null, so a setter also works where a buffer has not been made. The first
// argument asks for new positions, the third for colours and the fourth for texture coordinates.
void MarkPositions(ZqGLVBufferObjectClass* aBuffer) {
  if (aBuffer) aBuffer->SetRefreshNeeded(true, false, false, false);
}
void MarkColors(ZqGLVBufferObjectClass* aBuffer) {
  if (aBuffer) aBuffer->SetRefreshNeeded(false, false, true, false);
}
void MarkTextureCoords(ZqGLVBufferObjectClass* aBuffer) {
  if (aBuffer) aBuffer->SetRefreshNeeded(false, false, false, true);
}
// A missing buffer counts as unmarked, which lets GenerateVA take a null from GetVBOSwap as
// nothing to do.
bool Marked(const ZqGLVBufferObjectClass* aBuffer) { return aBuffer && aBuffer->GetRefresh(); }
void ClearAll(ZqGLVBufferObjectClass* aBuffer) {
  if (aBuffer) aBuffer->ClearData(true, true, true, true);
}

// Red in the low byte, as the kinds' colour fields hold it.
void ApplyColor(ZqGLVBufferObjectClass& aBuffer, uint32_t aColor) {
  // One colour replaces what the generators wrote into the buffer: 0x0000FF becomes red 1, green
  // 0, blue 0.
  aBuffer.SetOneForAllDataColors(static_cast<float>(aColor & 255) / 255.0f,
                                 static_cast<float>((aColor >> 8) & 255) / 255.0f,
                                 static_cast<float>((aColor >> 16) & 255) / 255.0f, 1.0f);
}

}  // namespace

// ---------------------------------------------------------------- reader

// Turns the drawing's SAX events into the lot's element tree. Elements of
// no known kind are skipped with everything inside them, as are nodes
// outside every element; what was skipped is told in one message.
class ParkingLotReader final : public IContentHandler {
 public:
  // The reader works directly on the lot's element stack, depth and extents, so it is used only
  // while the lot exists.
  explicit ParkingLotReader(ParkingLotClass& aLot) : p_lot(aLot) {}

  void SetDocumentLocator(const ISAXLocator* aLocator) override { p_locator = aLocator; }

  void StartElement(const std::string&, const std::string& aLocalName, const std::string&,
                    const TAttributesImpl& aAttributes) override {
    // While skipping, nested Element tags are counted so that the right end tag finishes the skip.
    // An unknown element with one other inside goes 1, 2, 1, 0, and reading resumes. Nodes in
    // between are not counted as stray.
    if (p_skipDepth > 0) {
      if (aLocalName == "Element") ++p_skipDepth;
      return;
    }
    if (aLocalName == "Element")
      StartDrawingElement(aAttributes);
    else if (aLocalName == "Node")
      ReadNode(aAttributes);
  }

  void EndElement(const std::string&, const std::string& aLocalName, const std::string&) override {
    if (aLocalName != "Element") return;
    // The skip count is tested first, because a skipped element was never put on the stack;
    // popping for it would close its parent too early.
    if (p_skipDepth > 0) {
      --p_skipDepth;
    } else if (p_lot.depthElement > 0) {
      --p_lot.depthElement;
      // tempElements is the stack of open elements and depthElement its height. The pointers do
      // not own anything; the lot or the parent element does.
      p_lot.tempElements.resize(static_cast<size_t>(p_lot.depthElement));
    }
  }

  void EndDocument() override { p_lot.tempElements.clear(); }

  int Line() const { return p_locator ? p_locator->GetLineNumber() : 0; }

  // "" when nothing was skipped.
  std::string SkippedText() const {
    // Gives for example: 3 elements of unknown kind ("tree", "lamp") and 1 node outside every
    // element. The number counts each occurrence, while a name is listed once.
    std::string text;
    if (p_unknownElements > 0) {
      text += IntToStr(p_unknownElements) + (p_unknownElements == 1 ? " element" : " elements") +
              " of unknown kind (";
      for (size_t i = 0; i < p_unknownNames.size(); ++i) text += (i ? ", \"" : "\"") + p_unknownNames[i] + "\"";
      text += ")";
    }
    if (p_strayNodes > 0) {
      if (!text.empty()) text += " and ";
      text += IntToStr(p_strayNodes) + (p_strayNodes == 1 ? " node" : " nodes") + " outside every element";
    }
    return text;
  }

 private:
  void StartDrawingElement(const TAttributesImpl& aAttributes) {
    const std::string name = aAttributes.GetValue("name");
    const int32_t kind = ParkingElementKindOf(name);
    // The kind is tested before the numbers are read, so a bad width in an element of unknown kind
    // does not fail the drawing.
    if (kind < 0) {
      ++p_unknownElements;
      if (std::find(p_unknownNames.begin(), p_unknownNames.end(), name) == p_unknownNames.end())
        p_unknownNames.push_back(name);
      p_skipDepth = 1;
      return;
    }
    const double width = Decimal(aAttributes, "width", "Element") * kMetresPerMillimetre;
    const int32_t count = Integer(aAttributes, "count", "Element");
    // The kind is known by now, so AddElement cannot give null. At depth 0 the lot takes the
    // element; deeper down the innermost open element does.
    ParkingElementClass* element =
        p_lot.depthElement == 0
            ? p_lot.AddElement(name, width, count)
            : p_lot.tempElements[static_cast<size_t>(p_lot.depthElement - 1)]->AddElement(name, width, count);
    p_lot.tempElements.resize(static_cast<size_t>(p_lot.depthElement) + 1);
    p_lot.tempElements[static_cast<size_t>(p_lot.depthElement)] = element;
    ++p_lot.depthElement;
  }

  void ReadNode(const TAttributesImpl& aAttributes) {
    // Tested before any attribute is read, so a stray node with bad numbers is counted and not
    // refused.
    if (p_lot.depthElement == 0) {
      ++p_strayNodes;
      return;
    }
    const double nx = Decimal(aAttributes, "x", "Node") * kMetresPerMillimetre;
    const double ny = Decimal(aAttributes, "y", "Node") * kMetresPerMillimetre;
    const std::string type = aAttributes.GetValue("type");
    const int32_t number = Integer(aAttributes, "no", "Node");
    // The centre is parsed for curve nodes alone, so other types may leave it out; AddNode does
    // not use it for them.
    double cx = 0, cy = 0;
    if (type == "curve") {
      cx = Decimal(aAttributes, "cx", "Node") * kMetresPerMillimetre;
      cy = Decimal(aAttributes, "cy", "Node") * kMetresPerMillimetre;
    }
    // The extent is held in single precision; z keeps the drawing's y.
    const float fx = static_cast<float>(nx), fy = static_cast<float>(ny);
    GLPointType& lo = p_lot.p_minimums;
    GLPointType& hi = p_lot.p_maximums;
    // Separate tests without else, because the first node has to set both the low and the high
    // bound.
    if (fx > hi.x) hi.x = fx;
    if (fy > hi.z) hi.z = fy;
    if (fx < lo.x) lo.x = fx;
    if (fy < lo.z) lo.z = fy;
    try {
      p_lot.tempElements[static_cast<size_t>(p_lot.depthElement - 1)]->AddNode(type, number, nx, ny, cx, cy);
    } catch (const EParkingElementError& e) {
      // AddNode does not know where in the text it is, so the line is added here.
      throw Fault(e.what());
    }
  }

  // Raises instead of falling back to 0, so a damaged number cannot pass as a corner at the
  // origin.
  double Decimal(const TAttributesImpl& aAttributes, const char* aName, const char* aElement) const {
    const std::string text = aAttributes.GetValue(aName);
    double value = 0;
    // Non-numbers and infinities would only give geometry that cannot draw.
    if (!TryStrToFloat(text, value) || !std::isfinite(value))
      throw Fault("'" + text + "' is not a valid decimal number (\"" + aName + "\" of \"" + aElement + "\")");
    return value;
  }

  int32_t Integer(const TAttributesImpl& aAttributes, const char* aName, const char* aElement) const {
    const std::string text = aAttributes.GetValue(aName);
    int32_t value = 0;
    if (!TryStrToInt(text, value))
      throw Fault("'" + text + "' is not a valid integer (\"" + aName + "\" of \"" + aElement + "\")");
    return value;
  }

  EParkingLotError Fault(const std::string& aWhat) const {
    return EParkingLotError("line " + IntToStr(Line()) + ": " + aWhat);
  }

  ParkingLotClass& p_lot;
  const ISAXLocator* p_locator = nullptr;
  // Open Element tags within the skipped part, the unknown one included; 0 means normal reading.
  int p_skipDepth = 0;
  int p_unknownElements = 0;
  std::vector<std::string> p_unknownNames;
  int p_strayNodes = 0;
};

// ---------------------------------------------------------------- construction

ParkingLotClass::ParkingLotClass(const std::string& aXmlFile, double aX, double aZ, double aLengthParking,
                                 double aWidthParking, double aThickness, const TGUID& aCObjectInsId)
    : x(aX), z(aZ), lengthParking(aLengthParking), widthParking(aWidthParking) {
  // Construct comes first because loading widens the extents it sets, and Complete last because
  // its defaults go into elements that have to exist by then.
  Construct(aThickness, aCObjectInsId);
  LoadXml(aXmlFile);
  Complete();
}

ParkingLotClass::ParkingLotClass(const std::string& aText, double aThickness, const TGUID& aCObjectInsId,
                                 Owned<TBitmap> aThumbnail) {
  Construct(aThickness, aCObjectInsId);
  // The bitmap is held by a raw pointer from here on. A constructor that throws does not run the
  // destructor, so the handler below has to free it.
  p_thumbnail = aThumbnail.release();
  p_xml = aText;
  try {
    LoadString(aText);
  } catch (...) {
    // The lot is not made; the thumbnail handed over goes with it.
    SetThumbnail(nullptr);
    throw;
  }
  Complete();
}

void ParkingLotClass::Construct(double aThickness, const TGUID& aCObjectInsId) {
  depthElement = 0;
  first = true;
  p_thickness = aThickness;
  p_minimums.x = p_minimums.z = kFarExtent;
  p_maximums.x = p_maximums.z = -kFarExtent;
  p_cObjectInsId = aCObjectInsId;
  p_name = "Parking";
  // A new lot gets an id of its own, while Clone carries the original's over.
  p_guid = NewParkingGUID();
  isClone = false;
}

// InitVBO has to precede InitSwap, whose list is keyed by the buffer pointers. New elements have
// scale 0, so setting 1 here is what first gives them a size, and it marks the fixed buffers for
// their first fill.
void ParkingLotClass::Complete() {
  InitVBO();
  InitColors();
  InitVisibility();
  InitThickness();
  SetElementsScale(1);
  InitSwap();
}

ParkingLotClass::~ParkingLotClass() {
  // Texture and thumbnail belong to the original. A clone holds the same pointers and releases
  // neither, so it can use them only as long as the original keeps them.
  if (!isClone) {
    if (p_texture) p_texture->ReleaseTexture();
    p_texture = nullptr;
    tempElements.clear();
    SetThumbnail(nullptr);
  }
  // Elements, outline, buffers, arrow buffers and export copies are owned.
}

void ParkingLotClass::SetThumbnail(Owned<TBitmap> aThumbnail) {
  // A clone's old bitmap may be the original's and is left alone. Passing nullptr empties the
  // field.
  if (p_thumbnail && !isClone) TObjectFree()(p_thumbnail);
  p_thumbnail = aThumbnail.release();
}

void ParkingLotClass::LoadXml(const std::string& aFileName) {
  std::ifstream file(aFileName, std::ios::binary);
  if (!file) throw EParkingLotError("Cannot open the lot drawing \"" + aFileName + "\"");
  std::string bytes = ZqReadRest(file);
  if (file.bad()) throw EParkingLotError("Cannot read the lot drawing \"" + aFileName + "\"");
  // The bytes are parsed as read from the file. p_xml is set only after that succeeds, and the
  // order is needed anyway because the next step moves the bytes away.
  ParseWithSax(bytes, "the lot drawing \"" + aFileName + "\"");
  p_xml = WithoutCrLf(std::move(bytes));
}

void ParkingLotClass::LoadString(const std::string& aText) { ParseWithSax(aText, "the lot drawing text"); }

void ParkingLotClass::ParseWithSax(std::string_view aBytes, const std::string& aSourceName) {
  ParkingLotReader handler(*this);
  IErrorHandler errors;
  TSAXXMLReader reader;
  reader.SetContentHandler(&handler);
  reader.SetErrorHandler(&errors);
  try {
    reader.Parse(aBytes);
  } catch (const ESAXParseException& e) {
    throw EParkingLotError("Cannot read " + aSourceName + ": line " + IntToStr(e.GetLineNumber()) + ", column " +
                           IntToStr(e.GetColumnNumber()) + ": " + e.GetMessageText());
  } catch (const EParkingLotError& e) {
    throw EParkingLotError("Cannot read " + aSourceName + ": " + e.what());
  }
  // These pointers lead into the tree without owning it, so none are kept beyond the parse.
  tempElements.clear();
  depthElement = 0;
  const std::string skipped = handler.SkippedText();
  p_readMessage = skipped.empty() ? std::string() : "Skipped in " + aSourceName + ": " + skipped + ".";
}

ParkingElementClass* ParkingLotClass::AddElement(std::string_view aName, double aLineWidth, int32_t aCount) {
  const int32_t kind = ParkingElementKindOf(aName);
  // The top-level outline is held apart from the other elements, and a later one replaces an
  // earlier. An outline inside another element goes through that element's AddElement and becomes
  // an ordinary child.
  if (kind == pekOutline) {
    elementOutline = Create<ParkingElementOutlineClass>(aLineWidth, aCount, 0.0);
    return elementOutline.get();
  }
  Owned<ParkingElementClass> element = NewParkingElement(kind, aLineWidth, aCount);
  if (!element) return nullptr;
  // The lot's width of a kind follows the last top-level element read: stalls of 0.1 and then 0.15
  // leave 0.15 here, while each element keeps its own.
  switch (kind) {
    case pekStall: p_lineWidthStall = aLineWidth; break;
    case pekArrow: p_lineWidthArrow = aLineWidth; break;
    case pekLane: p_lineWidthLane = aLineWidth; break;
    case pekDisability: p_lineWidthDisability = aLineWidth; break;
    case pekBoarding: p_lineWidthBoarding = aLineWidth; break;
    default: break;  // a stop sets no width
  }
  elements.push_back(std::move(element));
  return elements.back().get();
}

// Elements are copied first, because the setters further down push options into them. The buffers
// are new and empty; SetElementsScale at the end marks them, and the first GenerateVA fills them.
// Cloned elements start at scale 0, so that last call reaches their nodes whatever the original's
// scale.
Owned<ParkingLotClass> ParkingLotClass::Clone() const {
  Owned<ParkingLotClass> copy(new ParkingLotClass());
  copy->AfterConstruction();
  for (const auto& element : elements) copy->elements.push_back(element->Clone());
  if (elementOutline) {
    Owned<ParkingElementClass> outline = elementOutline->Clone();
    // An outline's Clone gives an outline, so the cast holds; release and reset pass ownership on.
    copy->elementOutline.reset(static_cast<ParkingElementOutlineClass*>(outline.release()));
  }
  copy->InitVBO();
  copy->InitSwap();
  copy->x = x;
  copy->z = z;
  copy->lengthParking = lengthParking;
  copy->widthParking = widthParking;
  copy->depthElement = depthElement;
  copy->first = first;
  copy->p_thickness = p_thickness;
  copy->p_minimums = p_minimums;
  copy->p_maximums = p_maximums;
  copy->p_cObjectInsId = p_cObjectInsId;
  copy->p_xml = p_xml;
  copy->p_name = p_name;
  copy->p_thumbnail = p_thumbnail;
  copy->isClone = true;  // from here on the thumbnail is shared
  for (int32_t id = 0; id < kParkingElementKindCount; ++id) copy->SetElementColor(id, GetColor(id));
  for (int32_t id = 0; id < kParkingElementKindCount; ++id) copy->SetElementVisible(id, GetVisible(id));
  for (int32_t id : {pekStall, pekArrow, pekLane, pekDisability, pekBoarding})
    copy->SetElementLineWidth(id, GetLineWidth(id));
  copy->SetElementThickness(pekStop, p_heightStop);
  copy->SetElementThickness(pekOutline, p_heightOutline);
  copy->SetElementTextureStretched(pekOutline, p_textureSretchedOutline);
  copy->SetElementTextureUnit(pekOutline, p_textureLengthOutline, p_textureWidthOutline);
  copy->p_textureRatioOutline = p_textureRatioOutline;
  copy->p_guid = p_guid;
  copy->SetTexture(p_texture);
  copy->SetElementsScale(1);
  return copy;
}

// False when this lot's own id is in the list, compared in text form. An empty list gives true.
bool ParkingLotClass::CanDelete(const std::vector<TGUID>& aParkingIds) const {
  const std::string mine = p_guid.ToString();
  for (const TGUID& id : aParkingIds)
    if (id.ToString() == mine) return false;
  return true;
}

// ---------------------------------------------------------------- defaults and options

void ParkingLotClass::InitColors() {
  // Blue is in the high byte of these values; the greys and white read the same either way.
  SetElementColor(pekOutline, 0x808080);
  SetElementColor(pekStall, 0xFFFFFF);
  SetElementColor(pekStop, 0xC0C0C0);
  for (int32_t id : {pekArrow, pekLane, pekDisability, pekBoarding}) SetElementColor(id, 0xFFFFFF);
}

void ParkingLotClass::InitVisibility() {
  for (int32_t id = 0; id < kParkingElementKindCount; ++id) SetElementVisible(id, true);
}

void ParkingLotClass::InitThickness() {
  SetElementThickness(pekOutline, p_thickness);
  // Half a metre high, whatever the thickness of the ground.
  SetElementThickness(pekStop, 0.5);
  p_minimums.y = 0;
  p_maximums.y = static_cast<float>(p_thickness);
}

// The lot keeps no width for outlines and stops, so they give 0, as does an id that is no kind.
double ParkingLotClass::GetLineWidth(int32_t aElementId) const {
  switch (aElementId) {
    case pekStall: return p_lineWidthStall;
    case pekArrow: return p_lineWidthArrow;
    case pekLane: return p_lineWidthLane;
    case pekDisability: return p_lineWidthDisability;
    case pekBoarding: return p_lineWidthBoarding;
    default: return 0;
  }
}

// Extents are stored unscaled and multiplied on request, so a new scale needs no change to them.
GLPointType ParkingLotClass::GetMinimums() const {
  const float s = static_cast<float>(p_scale);
  return {p_minimums.x * s, p_minimums.y * s, p_minimums.z * s, p_minimums.w};
}

GLPointType ParkingLotClass::GetMaximums() const {
  const float s = static_cast<float>(p_scale);
  return {p_maximums.x * s, p_maximums.y * s, p_maximums.z * s, p_maximums.w};
}

void ParkingLotClass::SetElementColor(int32_t aElementId, uint32_t aColor) {
  // The elements get the colour resolved to RGB, while p_colors keeps it as given.
  const uint32_t rgb = static_cast<uint32_t>(ColorToRGB(static_cast<TColor>(aColor)));
  for (auto& element : elements) element->SetColor(aElementId, rgb);
  // The lot's outline is not in elements, so each setter has to reach it by a call of its own.
  if (aElementId == pekOutline && elementOutline) elementOutline->SetColor(aElementId, rgb);
  // The id is tested before it becomes an index; the same guard is used for visibility.
  if (aElementId >= 0 && aElementId < kParkingElementKindCount) p_colors[static_cast<size_t>(aElementId)] = aColor;
  switch (aElementId) {
    case pekStall: MarkColors(p_elementStallGLVBO.get()); break;
    case pekStop: MarkColors(p_elementStopGLVBO.get()); break;
    case pekArrow:
      for (auto& entry : p_elementArrowGLVBOArray) MarkColors(entry.vbo.get());
      break;
    case pekLane: MarkColors(p_elementLaneGLVBO.get()); break;
    case pekDisability:
      MarkColors(p_elementDisabilityHeadGLVBO.get());
      MarkColors(p_elementDisabilityBodyGLVBO.get());
      MarkColors(p_elementDisabilityChairGLVBO.get());
      break;
    case pekBoarding: MarkColors(p_elementBoardingGLVBO.get()); break;
    default: break;
  }
}

void ParkingLotClass::SetElementLineWidth(int32_t aElementId, double aLineWidth) {
  for (auto& element : elements) element->SetLineWidth(aElementId, aLineWidth);
  if (aElementId == pekOutline && elementOutline) elementOutline->SetLineWidth(aElementId, aLineWidth);
  switch (aElementId) {
    case pekStall:
      p_lineWidthStall = aLineWidth;
      MarkPositions(p_elementStallGLVBO.get());
      break;
    case pekArrow:
      p_lineWidthArrow = aLineWidth;
      for (auto& entry : p_elementArrowGLVBOArray) MarkPositions(entry.vbo.get());
      break;
    case pekLane:
      p_lineWidthLane = aLineWidth;
      MarkPositions(p_elementLaneGLVBO.get());
      break;
    case pekDisability:
      p_lineWidthDisability = aLineWidth;
      MarkPositions(p_elementDisabilityHeadGLVBO.get());
      MarkPositions(p_elementDisabilityBodyGLVBO.get());
      MarkPositions(p_elementDisabilityChairGLVBO.get());
      break;
    case pekBoarding:
      p_lineWidthBoarding = aLineWidth;
      MarkPositions(p_elementBoardingGLVBO.get());
      break;
    default: break;
  }
}

void ParkingLotClass::SetElementThickness(int32_t aElementId, double aThickness) {
  for (auto& element : elements) element->SetThickness(aElementId, aThickness);
  if (aElementId == pekOutline && elementOutline) elementOutline->SetThickness(aElementId, aThickness);
  if (aElementId == pekOutline) {
    p_heightOutline = aThickness;
    p_maximums.y = static_cast<float>(aThickness);
    // Marking the sides is enough to move the bottom too: GenerateVA treats top, bottom and sides
    // as one group and refills all three when one is marked.
    MarkPositions(p_elementOutlineSidesGLVBO.get());
  } else if (aElementId == pekStop) {
    p_heightStop = aThickness;
    MarkPositions(p_elementStopGLVBO.get());
  }
}

void ParkingLotClass::SetElementVisible(int32_t aElementId, bool aVisible) {
  // No buffer is marked here, because Draw tests visibility itself and hidden kinds keep their
  // geometry.
  for (auto& element : elements) element->SetVisible(aElementId, aVisible);
  if (aElementId == pekOutline && elementOutline) elementOutline->SetVisible(aElementId, aVisible);
  if (aElementId >= 0 && aElementId < kParkingElementKindCount) p_visibles[static_cast<size_t>(aElementId)] = aVisible;
}

void ParkingLotClass::SetElementNewTexture(int32_t aElementId, bool aNewTexture) {
  if (elementOutline) elementOutline->SetNewTexture(aElementId, aNewTexture);
  for (auto& element : elements) element->SetNewTexture(aElementId, aNewTexture);
  MarkTextureCoords(p_elementOutlineTopGLVBO.get());
  MarkTextureCoords(p_elementOutlineBottomGLVBO.get());
  MarkTextureCoords(p_elementOutlineSidesGLVBO.get());
}

void ParkingLotClass::SetElementTextureStretched(int32_t aElementId, bool aIsStretched) {
  for (auto& element : elements) element->SetTextureStretched(aElementId, aIsStretched);
  if (aElementId == pekOutline && elementOutline) elementOutline->SetTextureStretched(aElementId, aIsStretched);
  if (aElementId != pekOutline) return;
  p_textureSretchedOutline = aIsStretched;
  // Texture coordinates are written only when there is a texture, so without one nothing has to be
  // rebuilt. SetTexture marks the buffers when one arrives.
  if (p_texture) {
    MarkTextureCoords(p_elementOutlineTopGLVBO.get());
    MarkTextureCoords(p_elementOutlineBottomGLVBO.get());
    MarkTextureCoords(p_elementOutlineSidesGLVBO.get());
  }
}

void ParkingLotClass::SetElementTextureUnit(int32_t aElementId, double aTextureLength, double aTextureWidth) {
  for (auto& element : elements) element->SetTextureUnit(aElementId, aTextureLength, aTextureWidth);
  if (aElementId == pekOutline && elementOutline)
    elementOutline->SetTextureUnit(aElementId, aTextureLength, aTextureWidth);
  if (aElementId != pekOutline) return;
  p_textureLengthOutline = aTextureLength;
  p_textureWidthOutline = aTextureWidth;
  if (p_texture) {
    MarkTextureCoords(p_elementOutlineTopGLVBO.get());
    MarkTextureCoords(p_elementOutlineBottomGLVBO.get());
    MarkTextureCoords(p_elementOutlineSidesGLVBO.get());
  }
}

void ParkingLotClass::SetElementsScale(double aScale) {
  if (elementOutline) elementOutline->SetScale(aScale);
  for (auto& element : elements) element->SetScale(aScale);
  p_scale = aScale;
  // Vertex positions of every kind follow the scale, so all buffers are marked, even when the
  // value is the same as before.
  for (ZqGLVBufferObjectClass* buffer : FixedBuffers()) MarkPositions(buffer);
  for (auto& entry : p_elementArrowGLVBOArray) MarkPositions(entry.vbo.get());
}

// The destructor releases this texture unless the lot is a clone. Null takes the texture away, and
// the outline is then filled with plain colours.
void ParkingLotClass::SetTexture(IZqTexture* aTexture) {
  p_texture = aTexture;
  SetElementNewTexture(pekOutline, true);
}

// ---------------------------------------------------------------- buffers

void ParkingLotClass::InitVBO() {
  // The primitives match what the generators append: four vertices a face for stops and sides,
  // left and right pairs for bands, triangles from the tesselator. Arrow buffers are made later,
  // by vertex count. A call replaces the old buffers, so InitSwap has to follow.
  auto make = [](GLenum primitive) { return Create<ZqGLVBufferObjectClass>(primitive, GL_STATIC_DRAW); };
  p_elementStopGLVBO = make(GL_QUADS);
  p_elementStallGLVBO = make(GL_QUAD_STRIP);
  p_elementLaneGLVBO = make(GL_QUAD_STRIP);
  p_elementOutlineTopGLVBO = make(GL_TRIANGLES);
  p_elementOutlineBottomGLVBO = make(GL_TRIANGLES);
  p_elementOutlineSidesGLVBO = make(GL_QUADS);
  p_elementBoardingGLVBO = make(GL_QUAD_STRIP);
  p_elementDisabilityHeadGLVBO = make(GL_TRIANGLES);
  p_elementDisabilityBodyGLVBO = make(GL_QUAD_STRIP);
  p_elementDisabilityChairGLVBO = make(GL_QUAD_STRIP);
}

// This order is also that of the swap list and so of the exported objects; arrows come after these
// ten.
std::array<ZqGLVBufferObjectClass*, 10> ParkingLotClass::FixedBuffers() const {
  return {p_elementStopGLVBO.get(),           p_elementStallGLVBO.get(),          p_elementLaneGLVBO.get(),
          p_elementOutlineTopGLVBO.get(),     p_elementOutlineBottomGLVBO.get(),  p_elementOutlineSidesGLVBO.get(),
          p_elementBoardingGLVBO.get(),       p_elementDisabilityHeadGLVBO.get(), p_elementDisabilityBodyGLVBO.get(),
          p_elementDisabilityChairGLVBO.get()};
}

void ParkingLotClass::InitSwap() {
  // The keys point to buffers owned elsewhere. The copies are owned by the list and stay null
  // outside an export.
  p_swap.clear();
  for (ZqGLVBufferObjectClass* buffer : FixedBuffers()) p_swap.emplace_back(buffer, nullptr);
}

// Gives the slot itself, so that the caller can fill or empty the copy; null for a buffer that is
// no key.
Owned<ZqGLVBufferObjectClass>* ParkingLotClass::SwapCopy(ZqGLVBufferObjectClass* aKey) {
  for (auto& [key, copy] : p_swap)
    if (key == aKey) return &copy;
  return nullptr;
}

// A view selects the live buffer. Without one the export copy is given, which is null when none
// has been made.
ZqGLVBufferObjectClass* ParkingLotClass::GetVBOSwap(TZqOpenGL* aView, ZqGLVBufferObjectClass* aBuffer) const {
  if (aView) return aBuffer;
  for (const auto& [key, copy] : p_swap)
    if (key == aBuffer) return copy.get();
  return nullptr;
}

void ParkingLotClass::CopyAndAddInSwapAll() {
  for (auto& [key, copy] : p_swap) {
    // Arrow keys of an earlier export may still be listed; their buffers live until
    // FreeExportArrows, so they can be copied here.
    copy = key->Copy();
    // Marked in full, so that GenerateVA refills each copy even when the live buffer needs
    // nothing.
    copy->SetRefreshNeeded(true, true, true, true);
  }
}

void ParkingLotClass::FreeExportArrows() {
  for (auto entry = p_elementArrowGLVBOArrayForSwap.rbegin(); entry != p_elementArrowGLVBOArrayForSwap.rend();
       ++entry) {
    ZqGLVBufferObjectClass* key = entry->vbo.get();
    // The entry leaves the swap list before its buffer is freed, or the list would keep a key to
    // freed memory.
    std::erase_if(p_swap, [&](const auto& item) { return item.first == key; });
    entry->vbo.reset();
  }
  p_elementArrowGLVBOArrayForSwap.clear();
}

void ParkingLotClass::GenerateVA(TZqOpenGL* aView, IZqTexture* aTexture) {
  ZqGLVBufferObjectClass* stop = GetVBOSwap(aView, p_elementStopGLVBO.get());
  ZqGLVBufferObjectClass* stall = GetVBOSwap(aView, p_elementStallGLVBO.get());
  ZqGLVBufferObjectClass* lane = GetVBOSwap(aView, p_elementLaneGLVBO.get());
  ZqGLVBufferObjectClass* top = GetVBOSwap(aView, p_elementOutlineTopGLVBO.get());
  ZqGLVBufferObjectClass* bottom = GetVBOSwap(aView, p_elementOutlineBottomGLVBO.get());
  ZqGLVBufferObjectClass* sides = GetVBOSwap(aView, p_elementOutlineSidesGLVBO.get());
  ZqGLVBufferObjectClass* boarding = GetVBOSwap(aView, p_elementBoardingGLVBO.get());
  ZqGLVBufferObjectClass* head = GetVBOSwap(aView, p_elementDisabilityHeadGLVBO.get());
  ZqGLVBufferObjectClass* body = GetVBOSwap(aView, p_elementDisabilityBodyGLVBO.get());
  ZqGLVBufferObjectClass* chair = GetVBOSwap(aView, p_elementDisabilityChairGLVBO.get());

  // Export arrows are always built anew.
  if (!aView) FreeExportArrows();
  // The array for this case is moved out and worked on under one name. Each return has to call
  // keep first, or the arrow buffers would be lost.
  StepVBOArray working = std::move(aView ? p_elementArrowGLVBOArray : p_elementArrowGLVBOArrayForSwap);
  auto keep = [&] {
    if (aView) p_elementArrowGLVBOArray = std::move(working);
    else p_elementArrowGLVBOArrayForSwap = std::move(working);
  };

  // Arrow buffers are not among the targets: arrows are refilled whenever one of these ten is
  // marked, and a change of scale marks both.
  const ZqGLVBufferObjectClass* targets[] = {stop, stall, lane, top, bottom, sides, boarding, head, body, chair};
  const bool anyMarked = std::any_of(std::begin(targets), std::end(targets), Marked);
  if (!anyMarked) {
    keep();
    return;
  }
  // Counts the fills really done, for views and exports alike.
  ++p_rebuildCount;

  const bool doStop = Marked(stop), doStall = Marked(stall), doLane = Marked(lane), doBoarding = Marked(boarding);
  // Outline and symbol are each generated by one call into three buffers, so one mark refills the
  // whole group; otherwise the unmarked ones would receive their geometry a second time.
  const bool doOutline = Marked(top) || Marked(bottom) || Marked(sides);
  const bool doSymbol = Marked(head) || Marked(body) || Marked(chair);
  // Generators append, so a buffer is emptied before its refill. Unmarked kinds keep their
  // contents and are passed over below.
  for (auto [buffer, refill] : {std::pair{stop, doStop}, std::pair{stall, doStall}, std::pair{lane, doLane},
                                std::pair{boarding, doBoarding}, std::pair{top, doOutline},
                                std::pair{bottom, doOutline}, std::pair{sides, doOutline}, std::pair{head, doSymbol},
                                std::pair{body, doSymbol}, std::pair{chair, doSymbol}})
    if (refill) ClearAll(buffer);
  // Arrow entries are emptied but kept, so that arrows with the same vertex count use their
  // buffers again.
  for (auto& entry : working) ClearAll(entry.vbo.get());

  if (doOutline && elementOutline && top && bottom && sides)
    elementOutline->GenerateVA(*top, *bottom, *sides, aView, aTexture);

  // The casts hold because each class has a fixed GetKind. Arrows need no test, as their buffers
  // have just been emptied.
  auto generate = [&](ParkingElementClass& element) {
    switch (element.GetKind()) {
      case pekStop:
        if (doStop) element.GenerateVA(*stop, aView, aTexture);
        break;
      case pekArrow:
        static_cast<ParkingElementArrowClass&>(element).GenerateVAFromArray(working, aView, aTexture);
        break;
      case pekLane:
        if (doLane) element.GenerateVA(*lane, aView, aTexture);
        break;
      case pekStall:
        if (doStall) element.GenerateVA(*stall, aView, aTexture);
        break;
      case pekBoarding:
        if (doBoarding) element.GenerateVA(*boarding, aView, aTexture);
        break;
      case pekDisability:
        if (doSymbol && head && body && chair)
          static_cast<ParkingElementDisabilityClass&>(element).GenerateVA(*head, *body, *chair, aView, aTexture);
        break;
      default: break;  // child outlines draw nothing
    }
  };
  for (auto& element : elements) {
    // Children go in before their parent, which sets their order within a shared buffer.
    for (auto& child : element->p_elements) generate(*child);
    generate(*element);
  }

  if (!aView)
    for (auto& entry : working) {
      // The export walks p_swap alone, so each arrow buffer is entered there with a copy, taken
      // once it is filled and its run length is set.
      entry.vbo->SetRunLength(entry.step);
      p_swap.emplace_back(entry.vbo.get(), entry.vbo->Copy());
    }
  keep();
}

// ---------------------------------------------------------------- drawing

void ParkingLotClass::Draw(TZqOpenGL* aView) {
  // Marked buffers are refilled before the uploads below, so that those carry the new geometry.
  GenerateVA(aView, p_texture);
  TZqGLMatrixScope matrix;
  const bool reversed = aView && aView->GetReversedWinding();

  p_elementOutlineBottomGLVBO->UpdateOpenglBuffer();
  // The bottom has the top's vertex order but is seen from below, so clockwise counts as its
  // front. A view with reversed winding swaps both settings.
  glFrontFace(reversed ? GL_CCW : GL_CW);
  if (GetVisible(pekOutline)) p_elementOutlineBottomGLVBO->Draw();
  p_elementOutlineSidesGLVBO->UpdateOpenglBuffer();
  // The sides run counterclockwise from outside; the setting also holds for all that is drawn
  // after them.
  glFrontFace(reversed ? GL_CW : GL_CCW);
  if (GetVisible(pekOutline)) p_elementOutlineSidesGLVBO->Draw();
  p_elementOutlineTopGLVBO->UpdateOpenglBuffer();
  if (GetVisible(pekOutline)) p_elementOutlineTopGLVBO->Draw();

  // The colour goes in before the upload so that the upload carries it. Hidden kinds are uploaded
  // as well and stop just short of drawing.
  auto drawRuns = [](ZqGLVBufferObjectClass& aBuffer, uint32_t aColor, bool aVisible, int aRunLength) {
    ApplyColor(aBuffer, aColor);
    aBuffer.UpdateOpenglBuffer();
    if (!aVisible) return;
    aBuffer.SetRunLength(aRunLength);
    aBuffer.Draw();
  };

  // Flat markings share the plane of the slab's top, so their depth is drawn slightly forward to
  // win the depth test. A depth of 0.5 becomes 0.4999965 here, 0.4999975 for stalls and symbols
  // and 0.4999985 for boarding, which also decides what covers what.
  glDepthRange(0, 0.999993);
  // Runs of 4 make each band a strip of its own; a single long strip would join lanes that do not
  // touch.
  drawRuns(*p_elementLaneGLVBO, GetColor(pekLane), GetVisible(pekLane), 4);
  for (auto& entry : p_elementArrowGLVBOArray)
    drawRuns(*entry.vbo, GetColor(pekArrow), GetVisible(pekArrow), entry.step);
  drawRuns(*p_elementStopGLVBO, GetColor(pekStop), GetVisible(pekStop), 0);

  glDepthRange(0, 0.999995);
  drawRuns(*p_elementStallGLVBO, GetColor(pekStall), GetVisible(pekStall), 4);

  glDepthRange(0, 0.999997);
  drawRuns(*p_elementBoardingGLVBO, GetColor(pekBoarding), GetVisible(pekBoarding), 4);

  glDepthRange(0, 0.999995);
  for (ZqGLVBufferObjectClass* part :
       {p_elementDisabilityHeadGLVBO.get(), p_elementDisabilityBodyGLVBO.get(), p_elementDisabilityChairGLVBO.get()}) {
    ApplyColor(*part, GetColor(pekDisability));
    part->UpdateOpenglBuffer();
  }
  if (GetVisible(pekDisability)) {
    // A head is 98 triangles, or 294 vertices, and a chair arc 99 bands, or 396. One run per arc
    // lets the strip fill the joints between its bands without reaching over to the next symbol.
    // Back, arm, seat and leg are separate bands, hence 4.
    const std::pair<ZqGLVBufferObjectClass*, int> parts[] = {{p_elementDisabilityHeadGLVBO.get(), kSymbolHeadVertices},
                                                             {p_elementDisabilityBodyGLVBO.get(), 4},
                                                             {p_elementDisabilityChairGLVBO.get(), kSymbolChairVertices}};
    for (auto [part, run] : parts) {
      part->SetRunLength(run);
      part->Draw();
    }
  }

  // The full range is put back, or whatever is drawn next would be shifted forward too.
  glDepthRange(0, 1);
}

ZqGeometricalDataExportObjectArray ParkingLotClass::OnExportGeometricalData(IZqUnknown*) {
  // Copies are made before the fill, which writes into them when there is no view. In the other
  // order GenerateVA would find no copies and return at once.
  CopyAndAddInSwapAll();
  GenerateVA(nullptr, p_texture);
  ZqGeometricalDataExportObjectArray result;
  result.Placement.fill(0);
  const GLPointType minimums = GetMinimums();
  // Shifts the lot's low corner to the origin. The sign differs for z because the extent keeps the
  // drawing's y, which runs against the geometry's z: a lowest y of 3 lies at z = -3, and adding 3
  // brings it to 0.
  result.Placement[4] = -minimums.x;
  result.Placement[5] = -minimums.y;
  result.Placement[6] = minimums.z;
  for (auto& [key, copy] : p_swap) {
    if (!copy) continue;
    // Each copy gives one object, even when the lot has no element of its kind.
    result.Objects.emplace_back();
    copy->ExportGeometricalData(result.Objects.back());
  }
  // The copies go but the keys stay; arrow keys are taken out at the next fill without a view.
  for (auto& [key, copy] : p_swap) copy.reset();
  return result;
}
