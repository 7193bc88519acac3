// Reading camera-rig configuration files into the model: what the main
// window's open command does with the ".cfg" files the user chose.
#pragma once

#include <string>
#include <vector>

class PointCloudModelClass;
class pclConfiguratinClass;
class pclCustomPictureProxyClass;
class pclMessageClass;

struct pclConfiguratinReadType {
  std::vector<pclConfiguratinClass*> Configurations;  // made, in file order
  std::vector<pclCustomPictureProxyClass*> Photos;    // made, in order
  // The "PointsCloud" files, resolved, for the point-cloud open command.
  std::vector<std::string> PointFiles;
};

// Reads each file in order with one photo file set for all: a file
// without a "PhotoLog" line is skipped; otherwise a configuration is made
// with the file's keys, its streams' folders are scanned and its photo log
// is imported. Every path a file names is taken relative to that file's
// folder; one on a drive or a network share goes to aMessages (text 2801)
// and is treated as missing. Missing photos go to aMessages (text 2800).
// EZqError for a file that cannot be read, a key or log line that cannot
// be read, or a photo number found twice in a stream: what the earlier
// files made stays in the model.
pclConfiguratinReadType pclReadConfiguratinFiles(PointCloudModelClass& aModel, const std::vector<std::string>& aFiles,
                                                 pclMessageClass& aMessages);
