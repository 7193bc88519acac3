// "<Drive>" datagrams: the text a driving station sends ten times a second,
// the host's table of the latest text per member with the answer it builds
// from the fresh ones, and the update of the remote-car table from an answer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ChatHost.h"
#include "RemoteCars.h"

// Fields per station in a datagram.
inline constexpr size_t DRIVE_FIELDS = 16;
// A state older than this (days) is stale: 1.728 s.
inline constexpr double DRIVE_FRESHNESS_DAYS = 2e-5;

// The datagram text: tag, GUID, name, position, direction, yaw, pitch, roll,
// km/h, m/s (all "0.0" without a car), the sender's time and vehicle id.
std::string DriveDatagram(const std::string& guid, const std::string& name, const TDriverInfRec* car, double now,
                          int32_t vehicleID);

// The items of a datagram cut to whole 16-field groups, each beginning with
// the tag; empty when the text is no "<Drive>" datagram.
std::vector<std::string> DriveGroups(const std::string& text);

// Fields 1 to 15 of group g of the items into the entry; a field that is no
// number keeps the entry's value of that same field. Marks it updated at now.
void ApplyDriveGroup(TDriverInfRec& car, const std::vector<std::string>& items, size_t group, double now);

// The host's receipt of a datagram from peerIP. It is taken only when its
// first group names, by GUID and name, a member entry whose address is the
// peer's (the host's own entry has none and takes nothing from outside);
// false, with nothing changed, otherwise. A taken datagram stores the group
// as the entry's text, fresh at now.
bool HostTakeDrive(std::vector<TPlayerData>& players, const std::string& text, const std::string& peerIP,
                   double now);

// The texts of all fresh entries joined with commas; each entry older than
// the freshness limit is marked stale after it went out one last time.
std::string HostDriveAnswer(std::vector<TPlayerData>& players, double now);

// Marks stale every entry older than the freshness limit.
void MarkStaleDrives(std::vector<TPlayerData>& players, double now);

// Updates from each group the remote-car entry of the member it names
// (members[j] is cars[j]'s name); answers how many entries it updated.
int ApplyDriveAnswer(std::vector<TDriverInfRec>& cars, const std::vector<std::string>& members,
                     const std::string& text, double now);

// The staleness tick over the first eight entries: a fresh entry enables its
// label; a stale one with a vehicle is first reset to the origin, then, with
// x and z both 0, has its label disabled. labels[i] is label i's state.
void DriveStalenessTick(std::vector<TDriverInfRec>& cars, std::vector<bool>& labels, double now);
