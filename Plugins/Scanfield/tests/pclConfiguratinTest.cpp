// Camera-rig configurations in the model: a configuration file with two
// streams, their photo folders and a photo log make configurations, streams,
// logs, locations, photos, tags and messages; edits are pushed into what
// they made; deleting them rebuilds the tags; they round-trip through the
// project XML.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ExifInfoTestFile.h"
#include "TestHost.h"
#include "TestTools.h"
#include "ZqCore/ZqGeometry.h"
#include "core/CPPPluginResIDs.h"
#include "model/PointCloudModel.h"
#include "core/pclMessage.h"
#include "pclRigTestFiles.h"
#include "pictures/pclConfiguratin.h"
#include "pictures/pclConfiguratinReader.h"
#include "pictures/pclPhoto.h"
#include "pictures/pclPhotoFilename.h"
#include "pictures/pclPictureTag.h"
#include "pictures/pclShootingLocation.h"
#include "pictures/pclStreetMap.h"

namespace fs = std::filesystem;

namespace {

constexpr double kDeg = DegToRad(1);
// Written out so that the check of a quarter turn does not take its 90 degrees from DegToRad.
constexpr double kPi = 3.141592653589793;

// "cam1" differs in case from the folder Cam1 on disk, and C:\Shots\Cam2b is a path of another
// system, so one reading covers the matching of names as well as the message about foreign paths.
// Stream 1 has no yaw and stream 2 no pitch, which leaves those at 0.
const char* const kRigCfg =
    "Name=Test Rig\r\n"
    "PhotoLog=log.txt\r\n"
    "PointsCloud=scan.txt\r\n"
    "PhotoLogYawBase=10\r\n"
    "PhotoLogYawFactor=-1\r\n"
    "PhotoLogPitchFactor=2\r\n"
    "PhotoFOV=60\r\n"
    "PhotovFOV=40\r\n"
    "PhotoBaseIndex=100\r\n"
    "PhotoStreamCount=2\r\n"
    "PhotoTag1=Front\r\n"
    "PhotoPitch1=-5\r\n"
    "PhotoStream1=cam1\r\n"
    "PhotoTag2=Rear\r\n"
    "PhotoYaw2=180\r\n"
    "PhotoStream2=Cam2,C:\\Shots\\Cam2b\r\n";

const char* const kLog =
    "A001\t12\t35.6\t139.7\t45.2\tx\ty\t90\t0\t0\r\n"
    "A002\t\t13\t35.6001\t139.7002\t46\tx\ty\t91\t1.5\t-2\r\n";

// Each test starts with a rig folder on disk and an empty model. Nothing is imported until the
// test calls ReadRig or Read, so it can change the language, the coordinate system or the files
// first. Models, logs, photos and messages are numbered from 1.
class pclConfiguratinTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host->NewProject("rig");
    // The tests compare whole message texts, so the language is set before anything can add a
    // message.
    Language(1);
    model = Create<PointCloudModelClass>(nullptr);
    rig = folder.Path() / "Rig";
    WriteTextFile(rig / "rig.cfg", kRigCfg);
    WriteTextFile(rig / "log.txt", kLog);
    const TBytes jpeg = TestJpeg(8, 6);
    // Cam2 gets no photo 113, which is what leads to the one message about a missing image. The
    // upper-case JPG checks that the extension is matched in either case and kept as it is on
    // disk.
    for (const char* photo : {"Cam1/R_000112.jpg", "Cam1/R_000113.JPG", "Cam2/R_000112.jpg"}) {
      fs::create_directories((rig / photo).parent_path());
      WriteBytes((rig / photo).string(), jpeg);
    }
    fs::create_directories(rig / "Cam2" / "R_000999.jpg");  // a folder, not a photo
  }
  void TearDown() override {
    // The model is released while the host and its project are still there.
    model.reset();
    // The language is global to the process, so a test that switched to another one must not pass
    // it on to the next.
    Language(1);
  }

  static void Language(int aLanguage) {
    // The texts are loaded after the language is chosen; in the other order they would still be
    // those of the language before.
    CPPPluginRes.SetLanguage(aLanguage);
    LoadResourceStr();
  }

  pclConfiguratinReadType Read(const std::vector<std::string>& aFiles) {
    // Messages add up in the fixture over several readings, so a test that wants those of one
    // reading alone clears them first.
    return pclReadConfiguratinFiles(*model, aFiles, messages);
  }
  pclConfiguratinReadType ReadRig() { return Read({(rig / "rig.cfg").string()}); }

  std::vector<std::string> Messages() const {
    std::vector<std::string> texts;
    // Messages count from 1 up to and including their number.
    for (int i = 1; i <= messages.NumberOfMsgs(); ++i) texts.push_back(messages.GetMsg(i));
    return texts;
  }
  pclPhotoProxyClass& Photo(int i) const { return *ZqMust(dynamic_cast<pclPhotoProxyClass*>(model->GetPicture(i))); }
  pclPictureLocationClass& Location(int i) const {
    return *ZqMust(dynamic_cast<pclPictureLocationClass*>(model->GetLocation(i)));
  }

  // Members are destroyed in reverse order, so the host, declared first, outlives the folder, the
  // model and the messages.
  TZqTestHost host;
  TZqTempFolder folder;
  fs::path rig;
  Owned<PointCloudModelClass> model;
  pclMessageClass messages;
};

TEST_F(pclConfiguratinTest, AFileWithTwoStreamsMakesTheConfigurationItsLocationsPhotosTagsAndMessages) {
  const pclConfiguratinReadType read = ReadRig();
  ASSERT_EQ(read.Configurations.size(), 1u);
  ASSERT_EQ(model->Configurations()->GetNumberOfConfiguratins(), 1);
  pclConfiguratinClass& c = *model->Configurations()->GetConfiguratin(1);
  // The reading returns pointers to the objects the model holds, not to copies.
  EXPECT_EQ(&c, read.Configurations[0]);
  EXPECT_EQ(c.Name(), "Test Rig");
  // Appending an empty name gives the folder a trailing slash, and the configuration's path is
  // expected to have it.
  EXPECT_EQ(c.Path(), (rig / "").string());
  EXPECT_DOUBLE_EQ(c.SaveData().YawBase, 10 * kDeg);
  EXPECT_EQ(c.SaveData().YawFactor, -1);
  EXPECT_EQ(c.SaveData().PitchFactor, 2);
  EXPECT_DOUBLE_EQ(c.SaveData().FOV, 60 * kDeg);
  EXPECT_DOUBLE_EQ(c.SaveData().vFOV, 40 * kDeg);
  ASSERT_EQ(c.GetNumberOfStreams(), 2);
  EXPECT_EQ(c.GetStream(1)->TagName(), "Front");
  EXPECT_DOUBLE_EQ(c.GetStream(1)->Pitch(), -5 * kDeg);
  EXPECT_EQ(c.GetStream(2)->TagName(), "Rear");
  EXPECT_DOUBLE_EQ(c.GetStream(2)->Yaw(), 180 * kDeg);
  // No scan.txt exists in the fixture: the point file is only resolved against the rig folder and
  // returned for the caller to load.
  EXPECT_EQ(read.PointFiles, std::vector<std::string>{(rig / "scan.txt").string()});

  // Two lines, two logs and two locations; photos 112 of both streams and
  // 113 of the first.
  ASSERT_EQ(c.GetNumberOfLogs(), 2);
  ASSERT_EQ(model->GetNumberOfLocations(), 2);
  ASSERT_EQ(model->GetNumberOfPictures(), 3);
  ASSERT_EQ(read.Photos.size(), 3u);
  EXPECT_EQ(c.GetLog(1)->Location(), &Location(1));
  EXPECT_EQ(c.GetLog(2)->Location(), &Location(2));
  // A photo's name joins the folder as the rig file spells it, with a backslash, to the file name
  // on disk, while its path has the real spelling: "cam1\R_000112.jpg" lies in Cam1. The pictures
  // come log line by log line and, within a line, stream by stream, so the Rear photo 112 stands
  // before photo 113.
  struct {
    const char* name;
    fs::path path;
    int location;
    const char* tag;
    double yaw, pitch;
  } photos[] = {
      {"cam1\\R_000112.jpg", rig / "Cam1" / "R_000112.jpg", 1, "Front", 0, -5 * kDeg},
      {"Cam2\\R_000112.jpg", rig / "Cam2" / "R_000112.jpg", 1, "Rear", 180 * kDeg, 0},
      {"cam1\\R_000113.JPG", rig / "Cam1" / "R_000113.JPG", 2, "Front", 0, -5 * kDeg},
  };
  for (int i = 1; i <= 3; ++i) {
    const auto& expected = photos[i - 1];
    SCOPED_TRACE(expected.name);
    pclPhotoProxyClass& photo = Photo(i);
    EXPECT_EQ(photo.Filename(), expected.name);
    EXPECT_EQ(photo.Filepath(), expected.path.string());
    EXPECT_EQ(photo.Location(), &Location(expected.location));
    EXPECT_EQ(ZqMust(photo.Tag())->GetName(), expected.tag);
    EXPECT_DOUBLE_EQ(photo.FOV(), 60 * kDeg);
    EXPECT_DOUBLE_EQ(photo.vFOV(), 40 * kDeg);
    EXPECT_DOUBLE_EQ(photo.Yaw(), expected.yaw);
    EXPECT_DOUBLE_EQ(photo.Pitch(), expected.pitch);
    // The far distance comes from the model's default settings; the rig file has no key for it.
    EXPECT_EQ(photo.GetFrustum().FarDistance(), model->Settings().Defaults().LaserReachLength());
  }
  EXPECT_EQ(Location(1).GetNumberOfPictures(), 2);
  EXPECT_EQ(Location(2).GetNumberOfPictures(), 1);
  // One tag per stream, shared by its photos.
  ASSERT_EQ(model->PictureTags().GetNumberOfTags(), 2);
  // The pointers are compared, since two tags of equal name would pass a comparison of names.
  EXPECT_EQ(Photo(1).Tag(), Photo(3).Tag());

  // The foreign folder is reported first because the folders are scanned before the log lines look
  // for their photos. The second message gives 113, the logged 13 plus the base index, which is
  // the number to look for among the files.
  EXPECT_EQ(Messages(), (std::vector<std::string>{
                            "The path 'C:\\Shots\\Cam2b' names a drive or network share and is treated as missing.",
                            "The image file of No.113 for 'Rear' is not found."}));
}

TEST_F(pclConfiguratinTest, TheJapaneseMessageNamesTheTagFirst) {
  // The texts are made while the files are read, so the language has to change before the import.
  Language(2);
  ReadRig();
  ASSERT_EQ(messages.NumberOfMsgs(), 2);
  // The tag stands before the number, the reverse of the English text, so both texts must be
  // handed over in the order this language needs.
  EXPECT_EQ(messages.GetMsg(2), "'Rear' の No.113 の画像ファイルが見つかりません。");
}

TEST_F(pclConfiguratinTest, LocationsLieAtTheLoggedPositionAsCs2csPutsIt) {
  // The expected positions come from cs2cs, the command-line tool of PROJ, so that the projection
  // is checked against something other than itself.
  if (!ZqToolInstalled("cs2cs")) GTEST_SKIP() << "cs2cs is not installed";
  auto& option = dynamic_cast<TZqHostProject&>(*ZqMust(host->GetProject())).CoordinateSystemOption();
  // These settings must be in place before ReadRig, which computes the positions while it reads.
  // Zone 9 is the one Cs2csZoneIX computes in.
  option.SetGeographicSystem(TZqGeodeticDatum::gdJGD2011, 9);
  option.SetWorldOffset(-12500.0, -36200.0);
  option.SetTerrainNorthSouthDistance(800.0);
  ReadRig();
  pclConfiguratinClass& c = *model->Configurations()->GetConfiguratin(1);
  struct {
    double latitude, longitude, height, yaw, pitch, roll;
  } lines[] = {{35.6, 139.7, 45.2, 90, 0, 0}, {35.6001, 139.7002, 46, 91, 1.5, -2}};
  for (int i = 1; i <= 2; ++i) {
    const auto& line = lines[i - 1];
    SCOPED_TRACE(i);
    // In this plane system x points north and y points east, which is why the two change places in
    // the checks below.
    auto plane = Cs2csZoneIX(line.latitude, line.longitude);
    ASSERT_TRUE(plane.has_value());
    const TPoint3D& p = Location(i).Position();
    // The world offset is subtracted: an offset of -12500 adds 12500 to the easting.
    EXPECT_NEAR(p.x, plane->y + 12500.0, 1e-3);
    // The height passes through without projection, hence the much tighter tolerance than the
    // millimetre for x and z.
    EXPECT_NEAR(p.y, line.height, 1e-9);
    // z runs against north: the northing less its offset is taken from the terrain distance, 800 -
    // (x + 36200).
    EXPECT_NEAR(p.z, 800.0 - 36200.0 - plane->x, 1e-3);
    EXPECT_EQ(c.GetLog(i)->Position(), p);
    // The log keeps the angle as logged; only the location gets the configuration's base and
    // factor.
    EXPECT_DOUBLE_EQ(c.GetLog(i)->Yaw(), line.yaw * kDeg);
    // With base 10 and factor -1 the logged 90 and 91 degrees become -80 and -81. Pitch has the
    // factor 2 and no base, so 1.5 becomes 3, and the roll of -2 stays.
    EXPECT_DOUBLE_EQ(Location(i).YawAngle(), 10 * kDeg - line.yaw * kDeg);
    EXPECT_DOUBLE_EQ(Location(i).PitchAngle(), 2 * line.pitch * kDeg);
    EXPECT_DOUBLE_EQ(Location(i).RollAngle(), line.roll * kDeg);
  }
  // The first line's yaw of 90 degrees is a quarter turn.
  EXPECT_DOUBLE_EQ(Location(1).YawAngle(), 10 * kDeg - kPi / 2);
}

TEST_F(pclConfiguratinTest, UnderAGermanLocaleTheFixtureGivesTheSameResult) {
  // This reading takes place before the locale changes, so the fixture's model serves as the
  // reference.
  ReadRig();
  NumericLocale german("de_DE.UTF-8");
  if (!german.Active()) GTEST_SKIP() << "the de_DE.UTF-8 locale is not installed";
  // A second model keeps the two results apart; in the same model the photos and locations would
  // add up.
  Owned<PointCloudModelClass> other = Create<PointCloudModelClass>(nullptr);
  pclMessageClass otherMessages;
  pclReadConfiguratinFiles(*other, {(rig / "rig.cfg").string()}, otherMessages);
  ASSERT_EQ(other->GetNumberOfPictures(), 3);
  ASSERT_EQ(other->GetNumberOfLocations(), 2);
  // Exact equality is meant: the same digits must give the same numbers under either locale.
  for (int i = 1; i <= 2; ++i) EXPECT_EQ(other->GetLocation(i)->Position(), Location(i).Position());
  EXPECT_EQ(otherMessages.NumberOfMsgs(), messages.NumberOfMsgs());
  EXPECT_EQ(other->Configurations()->GetConfiguratin(1)->SaveData().FOV, 60 * kDeg);
}

TEST_F(pclConfiguratinTest, FilesWithoutAPhotoLogAreSkippedAndForeignPathsAreNeverOpened) {
  // Without a PhotoLog key this file makes no configuration and no message either, although it
  // names a stream with photos.
  WriteTextFile(rig / "other.cfg", "Name=No log\r\nPhotoStreamCount=1\r\nPhotoStream1=Cam1\r\n");
  WriteTextFile(rig / "drive.cfg",
                "PhotoLog=D:\\Logs\\log.txt\r\nPointsCloud=\\\\server\\scans\\a.las\r\nPhotoStreamCount=1\r\n");
  const pclConfiguratinReadType read = Read({(rig / "other.cfg").string(), (rig / "drive.cfg").string()});
  // Only drive.cfg counts. Its configuration is made even though neither its log nor its point
  // file can be reached.
  ASSERT_EQ(model->Configurations()->GetNumberOfConfiguratins(), 1);
  // A foreign point file is left out of the list, so the caller does not try to load it.
  EXPECT_EQ(read.PointFiles.size(), 0u);
  EXPECT_EQ(model->GetNumberOfLocations(), 0);
  // The point file is reported before the photo log, whatever the order of the keys in the file.
  EXPECT_EQ(Messages(), (std::vector<std::string>{
                            "The path '\\\\server\\scans\\a.las' names a drive or network share and is treated as missing.",
                            "The path 'D:\\Logs\\log.txt' names a drive or network share and is treated as missing."}));
  // A missing configuration file is an error naming it.
  EXPECT_THROW(Read({(rig / "missing.cfg").string()}), EZqError);
}

TEST_F(pclConfiguratinTest, ARigFileOrPhotoLogThatIsNoRegularFileIsRefusedNamingIt) {
  // Opening a FIFO without a writer blocks, and /dev/zero has no end, so the kind of file must be
  // checked before it is opened; otherwise this test would hang instead of failing.
  const fs::path fifo = folder.Path() / "log.fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  fs::create_directories(folder.Path() / "logs");
  // With a log given, cfg is the name of a rig file to be written in the rig folder; without one,
  // cfg is itself the path to read.
  struct Case {
    const char* what;
    std::string cfg;     // the rig file read
    std::string log;     // its photo log, or "" for the rig file itself
    const char* reason;
  };
  const Case cases[] = {
      {"a device as photo log", "dev.cfg", "/dev/zero", "it is not a regular file"},
      {"a FIFO as photo log", "fifo.cfg", fifo.string(), "it is not a regular file"},
      {"a folder as photo log", "dir.cfg", (folder.Path() / "logs").string(), "it is a folder"},
      {"a device as rig file", "/dev/zero", "", "it is not a regular file"},
      {"a FIFO as rig file", fifo.string(), "", "it is not a regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The message must name the file that is refused, which is the photo log if there is one and
    // the rig file otherwise.
    std::string file = c.cfg, named = c.cfg;
    if (!c.log.empty()) {
      file = (rig / c.cfg).string();
      // The log's path is absolute, so it is not looked for below the rig folder. The stream has a
      // real folder, which leaves the log as the only reason to refuse.
      WriteTextFile(file, "PhotoLog=" + c.log + "\r\nPhotoStreamCount=1\r\nPhotoStream1=Cam1\r\n");
      named = c.log;
    }
    try {
      Read({file});
      // Reached only when the reading raises nothing; without this line such a case would pass
      // unnoticed.
      ADD_FAILURE() << "read";
    } catch (const EZqError& e) {
      EXPECT_EQ(std::string(e.what()), "Cannot open file \"" + named + "\": " + c.reason);
    }
  }
  // A photo log past the size limit is refused before it is read.
  const fs::path large = rig / "large.txt";
  { std::ofstream(large) << "x"; }
  // 64 << 20 is 67,108,864 bytes, and the added 1 puts the file just over the limit. Resizing sets
  // the length without the test having to write that much data.
  fs::resize_file(large, (uintmax_t{64} << 20) + 1);
  WriteTextFile(rig / "large.cfg", "PhotoLog=large.txt\r\nPhotoStreamCount=1\r\nPhotoStream1=Cam1\r\n");
  try {
    Read({(rig / "large.cfg").string()});
    ADD_FAILURE() << "read";
  } catch (const EZqError& e) {
    EXPECT_EQ(std::string(e.what()), "Cannot open file \"" + large.string() + "\": it is larger than 64 MiB");
  }
}

TEST_F(pclConfiguratinTest, ASecondImportReusesTheTagAndAStreamWithoutFolderFindsNothing) {
  ReadRig();
  // The count asks for two streams but only the first has keys, so the second has an empty tag
  // name and no folder.
  WriteTextFile(rig / "second.cfg", "PhotoLog=log.txt\r\nPhotoBaseIndex=100\r\nPhotoStreamCount=2\r\n"
                                    "PhotoTag1=Front\r\nPhotoStream1=Cam1\r\n");
  // Drops the messages of the first import so that the check below sees only those of the second.
  messages.Clear();
  Read({(rig / "second.cfg").string()});
  // The second stream found no photo, so it made no tag.
  EXPECT_EQ(model->PictureTags().GetNumberOfTags(), 2);
  // The second import adds to the model and replaces nothing: 3 photos from the first and 2 from
  // Cam1 make 5, although they are the same files.
  ASSERT_EQ(model->GetNumberOfPictures(), 5);
  // Photo 4 is the first of the second import; its stream is also called Front, so it takes the
  // tag already there.
  EXPECT_EQ(Photo(4).Tag(), Photo(1).Tag());
  // A stream without a folder is not skipped: it misses a photo for each log line, and its empty
  // tag name shows as ''.
  EXPECT_EQ(Messages(), (std::vector<std::string>{"The image file of No.112 for '' is not found.",
                                                  "The image file of No.113 for '' is not found."}));
}

TEST_F(pclConfiguratinTest, UpdatesArePushedIntoTheLocationsAndPhotos) {
  ReadRig();
  pclConfiguratinClass& c = *model->Configurations()->GetConfiguratin(1);
  // Copies, not references, so that they still hold the old values after the update.
  const TPoint3D at = Location(1).Position();
  const double yaw = Location(1).YawAngle(), fov = Photo(1).FOV();
  c.SetPositionOffset({1, 2, 3});
  c.SetYawBase(0);
  c.SetFOV(0.5);
  // The setters change only the configuration. An empty set of parameters pushes nothing, so
  // locations and photos keep what they had.
  c.UpdateLocationAndPhotos({});
  EXPECT_EQ(Location(1).Position(), at);
  EXPECT_EQ(Location(1).YawAngle(), yaw);
  EXPECT_EQ(Photo(1).FOV(), fov);
  // A shift made by hand on the location; pushing the position must set it back to 0, or it would
  // come on top of the new offset.
  Location(1).SetDY(4);
  c.GetStream(1)->SetYaw(0.25);
  c.UpdateLocationAndPhotos({pclUpdateParamType::_euPos, pclUpdateParamType::_euYaw, pclUpdateParamType::_euFOV});
  for (int i = 1; i <= 2; ++i) {
    const TPoint3D& log = c.GetLog(i)->Position();
    // The position is worked out again from the log, so pushing twice does not add the offset
    // twice.
    EXPECT_EQ(Location(i).Position(), (TPoint3D{log.x + 1, log.y + 2, log.z + 3}));
    EXPECT_EQ(Location(i).DY(), 0);
    // The yaw base is now 0 and the factor still -1, so the angle is the logged one with its sign
    // turned.
    EXPECT_DOUBLE_EQ(Location(i).YawAngle(), -c.GetLog(i)->Yaw());
  }
  // Photos 1 and 3 belong to the first stream and take its new yaw, while photo 2 keeps the 180
  // degrees of the second.
  EXPECT_EQ(Photo(1).Yaw(), 0.25);
  EXPECT_EQ(Photo(2).Yaw(), 180 * kDeg);
  EXPECT_EQ(Photo(3).Yaw(), 0.25);
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(Photo(i).FOV(), 0.5);
  // More pictures than streams: the list-index error.
  c.DeleteStream(c.GetStream(2));
  EXPECT_THROW(c.UpdateLocationAndPhotos({pclUpdateParamType::_euPitch}), pclListIndexError);
}

TEST_F(pclConfiguratinTest, ADeletedLocationLeavesItsLogAndTheProjectStillSaves) {
  ReadRig();
  pclConfiguratinClass& c = *model->Configurations()->GetConfiguratin(1);
  // The remaining location moves up, so Location(1) is from here on the one that was number 2.
  model->Locations().Delete(&Location(1));
  // The log outlives its location and must let go of the pointer, which would otherwise point to a
  // destroyed object when the project is saved.
  EXPECT_EQ(c.GetLog(1)->Location(), nullptr);
  EXPECT_EQ(c.GetLog(2)->Location(), &Location(1));
  // The two photos of the deleted location go with it, and only photo 113 is left.
  EXPECT_EQ(model->GetNumberOfPictures(), 1);
  const std::string text = pclWriteModelToXML(*model, folder.Path().string());
  // The first log's element holds no reference at all.
  const size_t firstLog = text.find("<pclPhotoLogClass");
  ASSERT_NE(firstLog, std::string::npos);
  // Cuts out the text from the start of the element to its first closing bracket. If that ends in
  // "/>", the element has no children and thus no reference.
  const std::string element = text.substr(firstLog, text.find('>', firstLog) + 1 - firstLog);
  EXPECT_EQ(element.substr(element.size() - 2), "/>") << element;
  Owned<PointCloudModelClass> back = pclReadModelFromXML(text);
  pclConfiguratinClass& again = *ZqMust(back->Configurations())->GetConfiguratin(1);
  // The missing reference is read back as no location, and the second log still finds its own, so
  // the logs are not matched with locations by their position in the list.
  EXPECT_EQ(again.GetLog(1)->Location(), nullptr);
  EXPECT_EQ(again.GetLog(2)->Location(), back->GetLocation(1));
}

TEST_F(pclConfiguratinTest, ConfigurationsRoundTripThroughTheProjectWithoutTheirPath) {
  ReadRig();
  // An offset other than the default, so that losing it in the file would show.
  model->Configurations()->GetConfiguratin(1)->SetPositionOffset({1.5, -2, 0.25});
  const std::string text = pclWriteModelToXML(*model, folder.Path().string());
  // The folder with its slash and closing quote is how the configuration's path would look as an
  // attribute value. Photo paths in the same folder go on after the slash and do not match.
  EXPECT_EQ(text.find(rig.string() + "/\""), std::string::npos);
  Owned<PointCloudModelClass> back = pclReadModelFromXML(text);
  ASSERT_EQ(back->Configurations()->GetNumberOfConfiguratins(), 1);
  pclConfiguratinClass& c = *back->Configurations()->GetConfiguratin(1);
  const pclConfiguratinClass& was = *model->Configurations()->GetConfiguratin(1);
  EXPECT_EQ(c.Name(), "Test Rig");
  EXPECT_EQ(c.Path(), "");
  EXPECT_EQ(c.SaveData().PositionOffset, (TPoint3D{1.5, -2, 0.25}));
  // Compared exactly: the numbers must be written with enough digits to come back as the same
  // doubles.
  EXPECT_EQ(c.SaveData().YawBase, was.SaveData().YawBase);
  EXPECT_EQ(c.SaveData().FOV, was.SaveData().FOV);
  ASSERT_EQ(c.GetNumberOfStreams(), 2);
  EXPECT_EQ(c.GetStream(2)->TagName(), "Rear");
  EXPECT_EQ(c.GetStream(2)->Yaw(), was.GetStream(2)->Yaw());
  ASSERT_EQ(c.GetNumberOfLogs(), 2);
  for (int i = 1; i <= 2; ++i) {
    EXPECT_EQ(c.GetLog(i)->Position(), was.GetLog(i)->Position());
    EXPECT_EQ(c.GetLog(i)->Roll(), was.GetLog(i)->Roll());
    // The reference must lead to the location in the new model, not to the one the text was
    // written from.
    EXPECT_EQ(c.GetLog(i)->Location(), back->GetLocation(i));
  }
  // Writing the model that was read gives the same text again, which also covers values the checks
  // above do not name.
  EXPECT_EQ(pclWriteModelToXML(*back, folder.Path().string()), text);
}

TEST_F(pclConfiguratinTest, ALogsLocationMustBeAPictureLocation) {
  ReadRig();
  std::string text = pclWriteModelToXML(*model, folder.Path().string());
  // Point the first log's reference at the first tag instead.
  const size_t log = text.find("<pclPhotoLogClass");
  // If no log was found, the search starts at npos and finds nothing, so the assertion on the
  // reference covers both.
  const size_t reference = text.find("<Reference Property=\"Location\" ID=\"", log);
  const size_t tag = text.find("<pclPictureTagClass ID=\"");
  ASSERT_NE(reference, std::string::npos);
  ASSERT_NE(tag, std::string::npos);
  // Adding the length of the prefix gives the position of the first character of the ID.
  const size_t id = reference + std::string("<Reference Property=\"Location\" ID=\"").size();
  const size_t tagId = tag + std::string("<pclPictureTagClass ID=\"").size();
  // Replaces the text up to the closing quote, so the two IDs may differ in length. The tag's ID
  // is copied out before the text changes, which keeps its position valid.
  text.replace(id, text.find('"', id) - id, text.substr(tagId, text.find('"', tagId) - tagId));
  try {
    pclReadModelFromXML(text);
    ADD_FAILURE() << "no error";
  } catch (const EZqError& e) {
    // The ID exists but belongs to an object of another class, so the reading must fail and name
    // the class it expected.
    EXPECT_NE(std::string(e.what()).find("pclPictureLocationClass"), std::string::npos) << e.what();
  }
}

TEST_F(pclConfiguratinTest, DeletingTheOnlyConfigurationLeavesNoTagsWhenNoPictureUsesOne) {
  ReadRig();
  // Takes the locations and photos the configuration made with it, and then the tags that nothing
  // uses any more.
  model->Configurations()->Delete(model->Configurations()->GetConfiguratin(1));
  EXPECT_EQ(model->Configurations()->GetNumberOfConfiguratins(), 0);
  EXPECT_EQ(model->GetNumberOfLocations(), 0);
  EXPECT_EQ(model->GetNumberOfPictures(), 0);
  EXPECT_EQ(model->PictureTags().GetNumberOfTags(), 0);
}

TEST_F(pclConfiguratinTest, DeletingAConfigurationKeepsEveryRemainingPictureOnALiveTagOfItsName) {
  ReadRig();
  // A second rig with the same tag names, and a street map's tag in use.
  WriteTextFile(rig / "second.cfg", "PhotoLog=log.txt\r\nPhotoBaseIndex=100\r\nPhotoStreamCount=2\r\n"
                                    "PhotoTag1=Front\r\nPhotoStream1=Cam1\r\nPhotoTag2=Rear\r\n");
  // Both configurations now name Front and Rear, and the photos of the second hang on tags the
  // first one made.
  Read({(rig / "second.cfg").string()});
  // Neither this street map nor the loose photo below belongs to a configuration, so their tags
  // must survive on account of the pictures alone.
  auto* street = model->Pictures().AddNew<pclStreetMapProxyClass>(nullptr);
  street->SetTag(model->PictureTags().GetStreetMapTag());
  auto* other = model->Pictures().AddNew<pclPhotoProxyClass>(nullptr);
  other->SetTag(model->PictureTags().AddNewTag("Loose"));
  model->PictureTags().AddNewTag("Front");  // a duplicate name, merged away
  model->Configurations()->Delete(model->Configurations()->GetConfiguratin(1));

  pclPictureTagCollectionClass& tags = model->PictureTags();
  std::vector<std::string> names;
  for (const auto& tag : tags) names.push_back(tag->GetName());
  // Sorted because the order of the rebuilt tags does not matter here.
  std::sort(names.begin(), names.end());
  // Rear stays although none of the remaining pictures uses it: the second configuration still has
  // a stream of that name.
  EXPECT_EQ(names, (std::vector<std::string>{"Front", "Loose", "Rear", "Street Map"}));
  // Tags count from 1, so an index above 0 means the tag is in the collection. A picture left on a
  // tag that was replaced would fail here.
  for (const auto& picture : model->Pictures()) EXPECT_GT(tags.IndexOfTag(ZqMust(picture->Tag())), 0);
  // A third import finds one tag of each name and reuses it.
  const int tagsBefore = tags.GetNumberOfTags();
  ReadRig();
  EXPECT_EQ(tags.GetNumberOfTags(), tagsBefore);
}

TEST(pclPhotoFilenameTest, FoldersAreScannedBelowTheConfigurationsFolder) {
  CPPPluginRes.SetLanguage(1);
  LoadResourceStr();  // the message names the path through its text
  TZqTempFolder folder;
  const fs::path rig = folder.Path() / "Rig";
  for (const char* file : {"Cam1/R_000123.jpg", "Cam1/R_7.Jpg", "Cam1/notes.txt", "My Photos/P_5.jpg", "My/P_6.jpg",
                           "Photos/P_8.jpg"})
    WriteTextFile(rig / file, "x");
  // This folder and the link below are named like photos but are none, so 9 and 10 must not turn
  // up in the table.
  fs::create_directories(rig / "Cam1" / "D_9.jpg");
  fs::create_directory_symlink(rig / "Photos", rig / "Cam1" / "L_10.jpg");
  auto configuration = Create<pclConfiguratinClass>(nullptr);
  pclPhotoStreamClass* first = configuration->AddNewStream();
  pclPhotoStreamClass* second = configuration->AddNewStream();
  pclPhotoStreamClass* third = configuration->AddNewStream();
  pclPhotoFilenameSetClass set;
  pclMessageClass messages;
  // The foreign folder costs one message, and Cam1 is scanned all the same.
  set.Add(first, (rig / "").string(), "Cam1,D:\\Shots\\Cam1b", &messages);
  set.Add(second, (rig / "").string(), "My Photos", &messages);
  set.Add(third, (rig / "").string(), "\"My Photos\"", &messages);
  pclPhotoStreamClass* unscanned = configuration->AddNewStream();
  // A stream that was not added has no table, which differs from a table without photos.
  EXPECT_EQ(set.GetFilenameTable(unscanned), nullptr);

  const pclPhotoFilenameTableClass& table = *ZqMust(set.GetFilenameTable(first));
  // Two of the entries in Cam1 count: R_000123.jpg and R_7.Jpg. The text file, the folder and the
  // link do not.
  EXPECT_EQ(table.Count(), 2);
  std::string name;
  // Leading zeros do not matter: 000123 is found as 123.
  EXPECT_TRUE(table.FindFilename(123, name));
  EXPECT_EQ(name, "Cam1\\R_000123.jpg");
  EXPECT_TRUE(table.FindFilename(7, name));
  EXPECT_EQ(name, "Cam1\\R_7.Jpg");
  EXPECT_FALSE(table.FindFilename(9, name));
  // A failed search clears the name, which still held the photo found just before.
  EXPECT_EQ(name, "");
  EXPECT_FALSE(table.FindFilename(10, name));
  ASSERT_EQ(messages.NumberOfMsgs(), 1);
  EXPECT_NE(messages.GetMsg(1).find("D:\\Shots\\Cam1b"), std::string::npos);
  // Unquoted, the blank splits the folder in two.
  EXPECT_TRUE(ZqMust(set.GetFilenameTable(second))->FindFilename(6, name));
  EXPECT_EQ(name, "My\\P_6.jpg");
  EXPECT_TRUE(ZqMust(set.GetFilenameTable(second))->FindFilename(8, name));
  // The folders My and Photos give one photo each, numbers 6 and 8; P_5 in "My Photos" is not
  // among them.
  EXPECT_EQ(ZqMust(set.GetFilenameTable(second))->Count(), 2);
  EXPECT_TRUE(ZqMust(set.GetFilenameTable(third))->FindFilename(5, name));
  EXPECT_EQ(name, "My Photos\\P_5.jpg");
}

TEST(pclPhotoFilenameTest, NumbersOfFileNamesAndTheirCollisions) {
  // The name is cut at its first dot and the number read after the underscore, or from the start
  // if there is none: "A_7.b_8.jpg" gives 7, not 8. By the same rule "a.b_3.jpg" leaves only "a"
  // and is refused, and 99999999999 does not fit into 32 bits.
  struct {
    const char* name;
    int32_t number;
  } good[] = {{"R_000123.jpg", 123}, {"123.jpg", 123}, {"A_7.b_8.jpg", 7}, {"X_-4.jpg", -4}};
  for (auto& g : good) EXPECT_EQ(pclPhotoNumberOf(g.name), g.number) << g.name;
  for (const char* bad : {"IMG_12a.jpg", "R_.jpg", "a.b_3.jpg", "R_99999999999.jpg"})
    EXPECT_THROW(pclPhotoNumberOf(bad), EZqError) << bad;

  TZqTempFolder folder;
  // A_7 and B_007 both give number 7. They lie in different folders, but a stream has one table
  // for its folders, so the second one collides.
  WriteTextFile(folder.Path() / "One" / "A_7.jpg", "x");
  WriteTextFile(folder.Path() / "Two" / "B_007.jpg", "x");
  auto configuration = Create<pclConfiguratinClass>(nullptr);
  pclPhotoStreamClass* stream = configuration->AddNewStream();
  pclPhotoFilenameSetClass set;
  try {
    set.Add(stream, folder.Path().string() + "/", "One,Two");
    ADD_FAILURE() << "no error";
  } catch (const EZqError& e) {
    EXPECT_STREQ(e.what(), "Already exist PhotoIndex");
  }
  // A failed Add leaves no half-filled table behind; the stream looks as if it had not been
  // scanned.
  EXPECT_EQ(set.GetFilenameTable(stream), nullptr);
}

}  // namespace
