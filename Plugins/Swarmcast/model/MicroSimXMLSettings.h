// The project settings document "SwarmcastSettings": one typed class per
// element over the document binding, a getter and a setter per attribute,
// and count, item, append, insert and clear on the collections. Children
// are made on first access, so the order of first access is the order of
// writing.
#pragma once

#include <cstdint>
#include <string>

#include "XMLDoc/XMLDoc.h"

// The common base of the element classes. A wrapper holds just the node, no attribute values of
// its own: getters read through p_node at each call and setters write through it at once, so there
// is no separate save step in these classes.
class TXMLSettingsNode {
 public:
  // The element's name is not checked here, so the caller must pass a node of the matching kind.
  // Being explicit keeps a bare node from turning into some typed wrapper unnoticed.
  explicit TXMLSettingsNode(TXMLNode aNode) : p_node(aNode) {}
  TXMLNode Node() const { return p_node; }

 protected:
  TXMLNode p_node;
};

// Elements of TItem (named TItem::ELEMENT) under this node.
template <class TItem>
class TXMLSettingsCollection : public TXMLSettingsNode {
 public:
  using TXMLSettingsNode::TXMLSettingsNode;
  // Asks for children of the item's name at each call, so a count kept from before an Add, Insert
  // or Clear is out of date.
  int GetCount() const { return p_node.ChildCount(TItem::ELEMENT); }
  // A null item outside 0 .. GetCount - 1.
  TItem Get_Item(int aIndex) const { return TItem(p_node.Child(TItem::ELEMENT, aIndex)); }
  // Sets no attributes itself; the caller fills the returned item through its setters.
  TItem Add() { return TItem(p_node.AddChild(TItem::ELEMENT)); }
  // The index is handed on without a range check in this class.
  TItem Insert(int aIndex) { return TItem(p_node.InsertChild(TItem::ELEMENT, aIndex)); }
  // Names the item elements only, so attributes of the collection's own node, such as a profile's
  // name or the playlist's speed, are not part of the request.
  void Clear() { p_node.ClearChildren(TItem::ELEMENT); }
};

// One entry of a profile. The three numbers are stored independently and without range checks, so
// a weight of 0 or less is written as given.
class TXMLProfileOptionType : public TXMLSettingsNode {
 public:
  // The collection template finds, adds and clears items by this name; with another name, items in
  // existing documents would no longer be found.
  static constexpr const char* ELEMENT = "ProfileOption";
  using TXMLSettingsNode::TXMLSettingsNode;
  int32_t Get_modelID() const { return p_node.GetInteger("modelID"); }
  void Set_modelID(int32_t aValue) { p_node.SetInteger("modelID", aValue); }
  int32_t Get_TrailerID() const { return p_node.GetInteger("TrailerID"); }
  void Set_TrailerID(int32_t aValue) { p_node.SetInteger("TrailerID", aValue); }
  int32_t Get_weight() const { return p_node.GetInteger("weight"); }
  void Set_weight(int32_t aValue) { p_node.SetInteger("weight", aValue); }
};

// Both an item of "Profiles" and itself a collection of options, so a profile's options are
// reached directly on it, with no container element between.
class TXMLProfileType : public TXMLSettingsCollection<TXMLProfileOptionType> {
 public:
  // Names the profile itself. The inherited collection methods use the option's ELEMENT instead,
  // so the two names do not clash.
  static constexpr const char* ELEMENT = "Profile";
  using TXMLSettingsCollection::TXMLSettingsCollection;
  std::string Get_name() const { return p_node.GetAttribute("name"); }
  void Set_name(const std::string& aValue) { p_node.SetAttribute("name", aValue); }
};

// The order of the items matters, because element types refer to a profile by position. Inserting
// a profile at 0 moves the one at 2 to 3, and the stored references are not adjusted here.
class TXMLProfilesType : public TXMLSettingsCollection<TXMLProfileType> {
 public:
  using TXMLSettingsCollection::TXMLSettingsCollection;
};

// Ties a named element type to a profile by number, so renaming a profile leaves the tie intact
// while moving it does not.
class TXMLElementType : public TXMLSettingsNode {
 public:
  static constexpr const char* ELEMENT = "ElementType";
  using TXMLSettingsNode::TXMLSettingsNode;
  std::string Get_name() const { return p_node.GetAttribute("name"); }
  void Set_name(const std::string& aValue) { p_node.SetAttribute("name", aValue); }
  // Position in "Profiles", -1 for none.
  int32_t Get_profile() const { return p_node.GetInteger("profile"); }
  // The position is not compared with the number of profiles, so a reader has to allow for one
  // past the end.
  void Set_profile(int32_t aValue) { p_node.SetInteger("profile", aValue); }
};

class TXMLElementTypesType : public TXMLSettingsCollection<TXMLElementType> {
 public:
  using TXMLSettingsCollection::TXMLSettingsCollection;
};

// Has no ELEMENT because it is a single child, fetched by name from its simulation, and not an
// item of a collection.
class TXMLSourceType : public TXMLSettingsNode {
 public:
  using TXMLSettingsNode::TXMLSettingsNode;
  // Plain text at this level; turning it into a file kind is left to the caller.
  std::string Get_fileformat() const { return p_node.GetAttribute("fileformat"); }
  void Set_fileformat(const std::string& aValue) { p_node.SetAttribute("fileformat", aValue); }
  std::string Get_filepath() const { return p_node.GetAttribute("filepath"); }
  void Set_filepath(const std::string& aValue) { p_node.SetAttribute("filepath", aValue); }
  int32_t Get_index() const { return p_node.GetInteger("index"); }
  void Set_index(int32_t aValue) { p_node.SetInteger("index", aValue); }
};

// An additional placement of a simulation; angles in its angular unit.
class TXMLTransformationType : public TXMLSettingsNode {
 public:
  // Attribute names in this element start with a capital ("Scale", "North"), while the
  // simulation's own use small letters ("scale", "north"). XML names are case-sensitive, so the
  // spellings must not be exchanged.
  static constexpr const char* ELEMENT = "Transformation";
  using TXMLSettingsNode::TXMLSettingsNode;
  bool Get_AutomaticCenter() const { return p_node.GetBoolean("AutomaticCenter"); }
  // Changes the flag alone; the stored centre coordinates stay as they are.
  void Set_AutomaticCenter(bool aValue) { p_node.SetBoolean("AutomaticCenter", aValue); }
  bool Get_Active() const { return p_node.GetBoolean("Active"); }
  void Set_Active(bool aValue) { p_node.SetBoolean("Active", aValue); }
  int32_t Get_AngularUnit() const { return p_node.GetInteger("AngularUnit"); }
  // Does not convert the angles: a RotationX of 90 stays 90 when the unit changes, so the caller
  // must rewrite the rotations as well.
  void Set_AngularUnit(int32_t aValue) { p_node.SetInteger("AngularUnit", aValue); }
  int32_t Get_Coordsystem() const { return p_node.GetInteger("Coordsystem"); }
  void Set_Coordsystem(int32_t aValue) { p_node.SetInteger("Coordsystem", aValue); }
  // The axes are bare numbers here, so a reader should check the range before making enumerators
  // of them.
  int32_t Get_North() const { return p_node.GetInteger("North"); }
  void Set_North(int32_t aValue) { p_node.SetInteger("North", aValue); }
  int32_t Get_East() const { return p_node.GetInteger("East"); }
  void Set_East(int32_t aValue) { p_node.SetInteger("East", aValue); }
  // Offsets and centres are single precision, about seven significant digits, while rotations,
  // scale and zone edges are doubles. An offset of 1234567.89 is held as 1234567.875.
  float Get_Transx() const { return p_node.GetSingle("Transx"); }
  void Set_Transx(float aValue) { p_node.SetSingle("Transx", aValue); }
  float Get_Transy() const { return p_node.GetSingle("Transy"); }
  void Set_Transy(float aValue) { p_node.SetSingle("Transy", aValue); }
  float Get_Transz() const { return p_node.GetSingle("Transz"); }
  void Set_Transz(float aValue) { p_node.SetSingle("Transz", aValue); }
  double Get_RotationX() const { return p_node.GetDouble("RotationX"); }
  void Set_RotationX(double aValue) { p_node.SetDouble("RotationX", aValue); }
  double Get_RotationY() const { return p_node.GetDouble("RotationY"); }
  void Set_RotationY(double aValue) { p_node.SetDouble("RotationY", aValue); }
  double Get_RotationZ() const { return p_node.GetDouble("RotationZ"); }
  void Set_RotationZ(double aValue) { p_node.SetDouble("RotationZ", aValue); }
  double Get_Scale() const { return p_node.GetDouble("Scale"); }
  void Set_Scale(double aValue) { p_node.SetDouble("Scale", aValue); }
  float Get_Centerx() const { return p_node.GetSingle("Centerx"); }
  void Set_Centerx(float aValue) { p_node.SetSingle("Centerx", aValue); }
  float Get_Centery() const { return p_node.GetSingle("Centery"); }
  void Set_Centery(float aValue) { p_node.SetSingle("Centery", aValue); }
  float Get_Centerz() const { return p_node.GetSingle("Centerz"); }
  void Set_Centerz(float aValue) { p_node.SetSingle("Centerz", aValue); }
  // The four zone edges are independent attributes; nothing here keeps left and right or top and
  // bottom in order.
  double Get_TargetZoneleft() const { return p_node.GetDouble("TargetZoneleft"); }
  void Set_TargetZoneleft(double aValue) { p_node.SetDouble("TargetZoneleft", aValue); }
  double Get_TargetZonetop() const { return p_node.GetDouble("TargetZonetop"); }
  void Set_TargetZonetop(double aValue) { p_node.SetDouble("TargetZonetop", aValue); }
  double Get_TargetZoneright() const { return p_node.GetDouble("TargetZoneright"); }
  void Set_TargetZoneright(double aValue) { p_node.SetDouble("TargetZoneright", aValue); }
  double Get_TargetZonebottom() const { return p_node.GetDouble("TargetZonebottom"); }
  void Set_TargetZonebottom(double aValue) { p_node.SetDouble("TargetZonebottom", aValue); }
};

// Holds the additional placements only. Clearing it leaves the basic placement, which is stored in
// the simulation's own attributes.
class TXMLTransformationsType : public TXMLSettingsCollection<TXMLTransformationType> {
 public:
  using TXMLSettingsCollection::TXMLSettingsCollection;
};

// A simulation element bound to the host instance whose "FixedID" is model.
class TXMLFixedElementType : public TXMLSettingsNode {
 public:
  static constexpr const char* ELEMENT = "FixedElement";
  using TXMLSettingsNode::TXMLSettingsNode;
  // Read as 64 bits, so an id above 2147483647 can be returned, which the 32-bit getters could not
  // do.
  int64_t Get_id() const { return p_node.GetInt64("id"); }
  void Set_id(int64_t aValue) { p_node.SetInteger("id", aValue); }
  int32_t Get_model() const { return p_node.GetInteger("model"); }
  void Set_model(int32_t aValue) { p_node.SetInteger("model", aValue); }
};

// Add does not look for an equal id, so a caller that wants one binding per element has to search
// the items first.
class TXMLFixedElementsType : public TXMLSettingsCollection<TXMLFixedElementType> {
 public:
  using TXMLSettingsCollection::TXMLSettingsCollection;
};

// A simulation's source file, its basic placement (rotation in degrees) and
// its zone.
class TXMLSimulationType : public TXMLSettingsNode {
 public:
  // Items are found by this name under "Simulations"; the source, further placements and fixed
  // elements hang below each one as child elements.
  static constexpr const char* ELEMENT = "Simulation";
  using TXMLSettingsNode::TXMLSettingsNode;
  double Get_scale() const { return p_node.GetDouble("scale"); }
  void Set_scale(double aValue) { p_node.SetDouble("scale", aValue); }
  // A single angle, where an additional placement has one for each of three axes.
  double Get_rotation() const { return p_node.GetDouble("rotation"); }
  void Set_rotation(double aValue) { p_node.SetDouble("rotation", aValue); }
  float Get_transx() const { return p_node.GetSingle("transx"); }
  void Set_transx(float aValue) { p_node.SetSingle("transx", aValue); }
  float Get_transy() const { return p_node.GetSingle("transy"); }
  void Set_transy(float aValue) { p_node.SetSingle("transy", aValue); }
  float Get_transz() const { return p_node.GetSingle("transz"); }
  void Set_transz(float aValue) { p_node.SetSingle("transz", aValue); }
  bool Get_atground() const { return p_node.GetBoolean("atground"); }
  void Set_atground(bool aValue) { p_node.SetBoolean("atground", aValue); }
  // Written as numbers: reordering an enumeration whose values are stored this way would change
  // the meaning of existing documents.
  int32_t Get_north() const { return p_node.GetInteger("north"); }
  void Set_north(int32_t aValue) { p_node.SetInteger("north", aValue); }
  int32_t Get_east() const { return p_node.GetInteger("east"); }
  void Set_east(int32_t aValue) { p_node.SetInteger("east", aValue); }
  int32_t Get_coordsystem() const { return p_node.GetInteger("coordsystem"); }
  void Set_coordsystem(int32_t aValue) { p_node.SetInteger("coordsystem", aValue); }
  // As with the target zone of a placement, each edge is written by itself, so a caller changing
  // the zone must set all four.
  double Get_zoneleft() const { return p_node.GetDouble("zoneleft"); }
  void Set_zoneleft(double aValue) { p_node.SetDouble("zoneleft", aValue); }
  double Get_zonetop() const { return p_node.GetDouble("zonetop"); }
  void Set_zonetop(double aValue) { p_node.SetDouble("zonetop", aValue); }
  double Get_zoneright() const { return p_node.GetDouble("zoneright"); }
  void Set_zoneright(double aValue) { p_node.SetDouble("zoneright", aValue); }
  double Get_zonebottom() const { return p_node.GetDouble("zonebottom"); }
  void Set_zonebottom(double aValue) { p_node.SetDouble("zonebottom", aValue); }
  // This getter and the two after it are not const because asking for an absent child makes it:
  // even code that only reads can change the document. Calling Get_Source first on a new
  // simulation puts "Source" ahead of "Transformations".
  TXMLTransformationsType Get_Transformations() { return TXMLTransformationsType(p_node.ChildNode("Transformations")); }
  TXMLSourceType Get_Source() { return TXMLSourceType(p_node.ChildNode("Source")); }
  TXMLFixedElementsType Get_FixedElements() { return TXMLFixedElementsType(p_node.ChildNode("FixedElements")); }
};

class TXMLSimulationsType : public TXMLSettingsCollection<TXMLSimulationType> {
 public:
  using TXMLSettingsCollection::TXMLSettingsCollection;
};

// One playlist entry, with its timing and colour kept apart from the simulation's own element.
class TXMLPlaylistItemType : public TXMLSettingsNode {
 public:
  static constexpr const char* ELEMENT = "Item";
  using TXMLSettingsNode::TXMLSettingsNode;
  // A stored number, not the entry's place among the items; inserting or adding entries does not
  // renumber it.
  int32_t Get_index() const { return p_node.GetInteger("index"); }
  void Set_index(int32_t aValue) { p_node.SetInteger("index", aValue); }
  double Get_starttime() const { return p_node.GetDouble("starttime"); }
  void Set_starttime(double aValue) { p_node.SetDouble("starttime", aValue); }
  double Get_timescale() const { return p_node.GetDouble("timescale"); }
  void Set_timescale(double aValue) { p_node.SetDouble("timescale", aValue); }
  int32_t Get_color() const { return p_node.GetInteger("color"); }
  void Set_color(int32_t aValue) { p_node.SetInteger("color", aValue); }
};

// A collection of items whose own node also carries the speed.
class TXMLPlaylistType : public TXMLSettingsCollection<TXMLPlaylistItemType> {
 public:
  using TXMLSettingsCollection::TXMLSettingsCollection;
  // Lets the caller tell a missing speed from a stored one before relying on Get_speed.
  bool Has_speed() const { return p_node.HasAttribute("speed"); }
  // Percent.
  double Get_speed() const { return p_node.GetDouble("speed"); }
  // One and a half times the normal pace is stored as 150, not 1.5.
  void Set_speed(double aValue) { p_node.SetDouble("speed", aValue); }
};

// The root. Its five options read their defaults from any text that does
// not convert (an absent one included).
class TXMLSwarmcastSettingsType : public TXMLSettingsNode {
 public:
  // GetSwarmcastSettings passes this name to the document when it asks for the root.
  static constexpr const char* ELEMENT = "SwarmcastSettings";
  using TXMLSettingsNode::TXMLSettingsNode;
  bool Get_AntiCollision() const { return OptionBoolean("AntiCollision", false); }
  void Set_AntiCollision(bool aValue) { p_node.SetBoolean("AntiCollision", aValue); }
  // The one boolean option that is on by default, so switching it off needs an explicit "false" in
  // the document; an absent attribute reads as true.
  bool Get_BackToRawSimulation() const { return OptionBoolean("BackToRawSimulation", true); }
  void Set_BackToRawSimulation(bool aValue) { p_node.SetBoolean("BackToRawSimulation", aValue); }
  bool Get_UnlimitedSearch() const { return OptionBoolean("UnlimitedSearch", false); }
  void Set_UnlimitedSearch(bool aValue) { p_node.SetBoolean("UnlimitedSearch", aValue); }
  bool Get_TerravoxTakeOver() const { return OptionBoolean("TerravoxTakeOver", false); }
  void Set_TerravoxTakeOver(bool aValue) { p_node.SetBoolean("TerravoxTakeOver", aValue); }
  // Metres.
  int32_t Get_CollisionRadius() const;
  // Stores the radius without a range check, so limits are the caller's task.
  void Set_CollisionRadius(int32_t aValue) { p_node.SetInteger("CollisionRadius", aValue); }
  // The four section getters make their child when it is absent, so a writer that wants a fixed
  // section order should touch them in that order. Asking a new document for the playlist first
  // puts "Playlist" ahead of "Profiles".
  TXMLProfilesType Get_Profiles() { return TXMLProfilesType(p_node.ChildNode("Profiles")); }
  TXMLElementTypesType Get_ElementTypes() { return TXMLElementTypesType(p_node.ChildNode("ElementTypes")); }
  TXMLSimulationsType Get_Simulations() { return TXMLSimulationsType(p_node.ChildNode("Simulations")); }
  TXMLPlaylistType Get_Playlist() { return TXMLPlaylistType(p_node.ChildNode("Playlist")); }

 private:
  // Used for the root's boolean options in place of the node's GetBoolean, since each option
  // brings its own default.
  bool OptionBoolean(const char* aName, bool aDefault) const;
};
using IXMLSwarmcastSettingsType = TXMLSwarmcastSettingsType;

// The root of aDocument, made when it has none.
TXMLSwarmcastSettingsType GetSwarmcastSettings(TXMLDocument& aDocument);
