// Swarmcast's table of user-interface texts.
#pragma once

#include "ZqPluginControls/UnicodeRes.h"

// Filled by LoadResourceStr; read by number with GetString.
extern UnicodeResClass SwarmcastRes;

// Loads the table for the language SwarmcastRes holds (English when the
// module has none for it).
void LoadResourceStr();
// The text of that number in the current table, the English one when the
// current table lacks it (the table may not be loaded yet).
std::string SwarmcastText(int aNumber);
// That text with its first "%s" or "%d" replaced by aValue, as the host's
// Format with one argument.
std::string SwarmcastFormat(int aNumber, const std::string& aValue);
// The table of one language (1 to 7), loaded once.
const UnicodeResClass& SwarmcastTextsOf(int aLanguage);

// Text numbers used by the core and the plug-in object.
enum : int {
  TEXT_SHOW_TOOLS = 2,
  TEXT_HIDE_TOOLS = 3,
  TEXT_SIMULATION_NOT_FOUND = 9,
  TEXT_INVALID_FILE = 10,
  TEXT_DEFAULT_TYPE = 47,
  TEXT_LOADING_SIMULATIONS = 48,
  TEXT_LOADING_SIMULATION = 49,
  TEXT_STOP_WITHOUT_SAVING = 125,
  TEXT_CLOSE_RECORDING = 126,
  TEXT_CANNOT_FIND_IMAGE = 128,
  TEXT_CANNOT_LOAD_IMAGE = 151,
  TEXT_MICRO_SIMULATION = 200,
  TEXT_EDITOR_PLAYER = 201,
  TEXT_RECORDER = 202,
  TEXT_TOOLBAR = 203,
  TEXT_LINEAR = 6000,
  TEXT_POLYNOMIAL = 6001,
  TEXT_SPLINE = 6002,
};

// Text numbers of the play windows: the play tab, the toolbar and the
// recorder dialog.
enum : int {
  TEXT_SCALE_DISPLAY = 4,
  TEXT_STOP = 5,
  TEXT_START = 6,
  TEXT_STOP_BEFORE_CLOSING = 7,
  TEXT_RECORDING_NAME = 8,
  TEXT_COLUMN_SIMULATION = 40,  // to 45, one per column of the play tab's table
  TEXT_SHOW_PLAYLIST = 58,
  TEXT_PLAY = 81,
  TEXT_STOP_PLAY = 82,
  TEXT_PAUSE = 83,
  TEXT_LOOP = 84,
  TEXT_NO_TRAFFIC = 86,
  TEXT_PLAYBACK_TIME = 87,
  TEXT_SPEED = 88,
  TEXT_OVERVIEW = 89,
  TEXT_DETAILED_EDITING = 90,
  TEXT_VISIBLE_NORMAL = 91,  // 92 "Invisible", 93 "Solo"
  TEXT_CLOSE = 94,
  TEXT_HELP = 95,
  TEXT_MODELS_TO_RECORD = 96,
  TEXT_PEDESTRIANS = 97,
  TEXT_TRAFFIC_LIGHTS = 98,
  TEXT_VEHICLES = 99,
  TEXT_SIMULATION_NAME = 100,
  TEXT_AUTOMATIC_NAME = 101,
  TEXT_USER_DEFINED = 102,
  TEXT_NAME = 103,
  TEXT_RECORDING_TIME = 104,
  TEXT_STATISTICS = 105,
  TEXT_RECORDING = 106,
  TEXT_ELEMENTS = 107,
  TEXT_STATES = 108,
  TEXT_ON = 110,
  TEXT_OFF = 111,
  TEXT_RECORDER_CAPTION = 122,
  TEXT_SUB_SAMPLING = 154,
};

// The names of the units and settings in the current language, by their
// enumerations' ordinals (time unit, length unit, angular unit,
// interpolation, orientation, coordinate system).
std::string IDS_UNIT_STRINGS(int aUnit);
std::string IDS_ABBR_TUNIT(int aUnit);
std::string IDS_CHAR_TUNIT(int aUnit);
std::string IDS_LENGTH_STRINGS(int aUnit);
std::string IDS_ANGULAR_STRINGS(int aUnit);
std::string IDS_INTERPOLATION_STRINGS(int aValue);
std::string IDS_ORIENTATION_STRINGS(int aValue);
std::string IDS_COORDINATES_STRINGS(int aValue);
