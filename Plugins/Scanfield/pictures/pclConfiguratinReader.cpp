#include "pictures/pclConfiguratinReader.h"

#include <filesystem>
#include <fstream>

#include "ZqCore/ZqStreams.h"
#include "model/PointCloudModel.h"
#include "pictures/pclConfiguratin.h"
#include "pictures/pclConfiguratinFile.h"
#include "pictures/pclPhotoFilename.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> ReadLines(const fs::path& aFile) {
  std::ifstream in(aFile, std::ios::binary);
  if (!in) throw EZqError("Cannot open file \"" + aFile.string() + "\"");
  return pclTextFileLines(ZqReadRest(in));
}

// The configuration made from one file's keys, its streams scanned.
pclConfiguratinClass* MakeConfiguration(PointCloudModelClass& aModel, const pclConfiguratinFileType& aFile,
                                        const fs::path& aFolder, pclPhotoFilenameSetClass& aFilenames,
                                        pclMessageClass& aMessages) {
  const PointCloudDefaultSettingClass& defaults = aModel.Settings().Defaults();
  pclConfiguratinClass* configuration = aModel.Configurations()->AddNew();
  configuration->SetPath((aFolder / "").string());
  configuration->SetName(aFile.Name);
  configuration->SetYawBase(aFile.YawBase);
  configuration->SetYawFactor(aFile.YawFactor);
  configuration->SetPitchBase(aFile.PitchBase);
  configuration->SetPitchFactor(aFile.PitchFactor);
  configuration->SetRollBase(aFile.RollBase);
  configuration->SetRollFactor(aFile.RollFactor);
  configuration->SetFOV(aFile.FOV.value_or(defaults.PictureFOV()));
  configuration->SetvFOV(aFile.vFOV.value_or(defaults.PicturevFOV()));
  for (const pclConfiguratinFileStreamType& values : aFile.Streams) {
    pclPhotoStreamClass* stream = configuration->AddNewStream();
    stream->SetTagName(values.TagName);
    stream->SetYaw(values.Yaw);
    stream->SetPitch(values.Pitch);
    if (values.Folders) aFilenames.Add(stream, configuration->Path(), *values.Folders, &aMessages);
  }
  return configuration;
}

}  // namespace

pclConfiguratinReadType pclReadConfiguratinFiles(PointCloudModelClass& aModel, const std::vector<std::string>& aFiles,
                                                 pclMessageClass& aMessages) {
  pclConfiguratinReadType result;
  Owned<pclPhotoFilenameSetClass> filenames = Create<pclPhotoFilenameSetClass>();
  for (const std::string& name : aFiles) {
    const fs::path file = fs::absolute(fs::path(name));
    const std::optional<pclConfiguratinFileType> values = pclParseConfiguratinFile(ReadLines(file));
    if (!values) continue;
    const fs::path folder = file.parent_path();
    const int photosBefore = aModel.GetNumberOfPictures();
    pclConfiguratinClass* configuration = MakeConfiguration(aModel, *values, folder, *filenames, aMessages);
    result.Configurations.push_back(configuration);
    if (values->PointsCloud && !values->PointsCloud->empty()) {
      if (pclIsForeignPath(*values->PointsCloud))
        pclReportForeignPath(&aMessages, *values->PointsCloud);
      else
        result.PointFiles.push_back(pclResolvePath(folder, *values->PointsCloud).string());
    }
    if (!values->PhotoLog.empty()) {
      if (pclIsForeignPath(values->PhotoLog))
        pclReportForeignPath(&aMessages, values->PhotoLog);
      else
        configuration->CreateLocationAndPhotos(ReadLines(pclResolvePath(folder, values->PhotoLog)), filenames.get(),
                                               values->BaseIndex, &aMessages);
    }
    for (int i = photosBefore + 1; i <= aModel.GetNumberOfPictures(); ++i) result.Photos.push_back(aModel.GetPicture(i));
  }
  return result;
}
