/*
 * Loads rig configuration files into the model and collects what was made. Each file is read whole
 * and parsed before the model is touched, so one that fails there adds nothing. Then a
 * configuration is made and its streams' folders go into a photo file set shared by all the files;
 * the photo log is imported last because it is handed that set.
 */
#include "pictures/pclConfiguratinReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "ZqCore/ZqScopeExit.h"
#include "model/PointCloudModel.h"
#include "pictures/pclConfiguratin.h"
#include "pictures/pclConfiguratinFile.h"
#include "pictures/pclPhotoFilename.h"

namespace fs = std::filesystem;

namespace {

// Rig files and photo logs are small text files; anything larger is no
// such file.
constexpr off_t kMaxLinesFileSize = off_t{64} << 20;

// The lines of a regular file of at most kMaxLinesFileSize bytes. A device,
// a pipe or a folder is refused before a byte is read (and a pipe opened
// without waiting for a writer), naming the file.
std::vector<std::string> ReadLines(const fs::path& aFile) {
  const std::string name = "Cannot open file \"" + aFile.string() + "\"";
  // O_CLOEXEC keeps the handle from being inherited by a program started meanwhile.
  const int handle = ::open(aFile.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (handle < 0) throw EZqError(name + ": " + std::strerror(errno));
  // Closes the handle on every way out, including the throws below.
  TZqScopeExit close([handle] { ::close(handle); });
  struct stat info;
  // Asking the open handle rather than the path ensures that the file checked is the one read,
  // even if the name is replaced in between.
  if (::fstat(handle, &info) != 0) throw EZqError(name + ": " + std::strerror(errno));
  // Opening a folder for reading succeeds, so it has to be refused here.
  if (S_ISDIR(info.st_mode)) throw EZqError(name + ": it is a folder");
  if (!S_ISREG(info.st_mode)) throw EZqError(name + ": it is not a regular file");
  if (info.st_size > kMaxLinesFileSize) throw EZqError(name + ": it is larger than 64 MiB");
  std::string bytes;
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(handle, buffer, sizeof buffer);
    // A signal interrupted the read before any data came; it is simply tried again.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw EZqError(name + ": " + std::strerror(errno));
    if (got == 0) break;
    bytes.append(buffer, static_cast<size_t>(got));
    // A file that grows while it is read is held to the same limit.
    if (static_cast<off_t>(bytes.size()) > kMaxLinesFileSize) throw EZqError(name + ": it is larger than 64 MiB");
  }
  return pclTextFileLines(bytes);
}

// The configuration made from one file's keys, its streams scanned.
pclConfiguratinClass* MakeConfiguration(PointCloudModelClass& aModel, const pclConfiguratinFileType& aFile,
                                        const fs::path& aFolder, pclPhotoFilenameSetClass& aFilenames,
                                        pclMessageClass& aMessages) {
  const PointCloudDefaultSettingClass& defaults = aModel.Settings().Defaults();
  pclConfiguratinClass* configuration = aModel.Configurations()->AddNew();
  // Appending an empty component adds the closing separator: "/data/rig" becomes "/data/rig/". The
  // path must be set before the streams are added, as their folders are looked up with it.
  configuration->SetPath((aFolder / "").string());
  configuration->SetName(aFile.Name);
  configuration->SetYawBase(aFile.YawBase);
  configuration->SetYawFactor(aFile.YawFactor);
  configuration->SetPitchBase(aFile.PitchBase);
  configuration->SetPitchFactor(aFile.PitchFactor);
  configuration->SetRollBase(aFile.RollBase);
  configuration->SetRollFactor(aFile.RollFactor);
  // The parser leaves the fields of view unset when their keys are absent; the model's default
  // settings fill them in.
  configuration->SetFOV(aFile.FOV.value_or(defaults.PictureFOV()));
  configuration->SetvFOV(aFile.vFOV.value_or(defaults.PicturevFOV()));
  for (const pclConfiguratinFileStreamType& values : aFile.Streams) {
    pclPhotoStreamClass* stream = configuration->AddNewStream();
    stream->SetTagName(values.TagName);
    stream->SetYaw(values.Yaw);
    stream->SetPitch(values.Pitch);
    // A key that is present but empty is still passed on; only an absent one is skipped.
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
    // A bare "rig.cfg" has an empty parent path; made absolute, it yields a real folder for the
    // names inside the file.
    const fs::path file = fs::absolute(fs::path(name));
    const std::optional<pclConfiguratinFileType> values = pclParseConfiguratinFile(ReadLines(file));
    if (!values) continue;
    const fs::path folder = file.parent_path();
    // Remembered so that the pictures added for this file can be picked out after the import.
    const int photosBefore = aModel.GetNumberOfPictures();
    pclConfiguratinClass* configuration = MakeConfiguration(aModel, *values, folder, *filenames, aMessages);
    result.Configurations.push_back(configuration);
    if (values->PointsCloud && !values->PointsCloud->empty()) {
      // This test has to come before resolving: "C:\scan" would become "C:/scan", which is
      // relative here, and be looked for below the file's folder.
      if (pclIsForeignPath(*values->PointsCloud))
        pclReportForeignPath(&aMessages, *values->PointsCloud);
      else
        result.PointFiles.push_back(pclResolvePath(folder, *values->PointsCloud).string());
    }
    // With an empty log name the configuration and its streams stay in the model, just without an
    // import.
    if (!values->PhotoLog.empty()) {
      if (pclIsForeignPath(values->PhotoLog))
        pclReportForeignPath(&aMessages, values->PhotoLog);
      else
        configuration->CreateLocationAndPhotos(ReadLines(pclResolvePath(folder, values->PhotoLog)), filenames.get(),
                                               values->BaseIndex, &aMessages);
    }
    // Pictures are numbered from 1, and new ones are taken to be at the end: a count of 5 before
    // and 8 after collects 6, 7 and 8.
    for (int i = photosBefore + 1; i <= aModel.GetNumberOfPictures(); ++i) result.Photos.push_back(aModel.GetPicture(i));
  }
  return result;
}
