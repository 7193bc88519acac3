// The tour's steering and brake unit: a peer on the loopback address that
// answers each 100-byte datagram sent to it with a 108-byte one carrying
// the steering angle and brake stroke the tour set, and the tour's reading
// of host user variables.
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "Indy/IdUDPClient.h"
#include "Indy/IdUDPServer.h"
#include "TerravoxHost.h"
#include "Tour.h"
#include "TourParsing.h"
#include "ZqPluginBase/ZqLittleEndian.h"

namespace {

// The unit's datagrams: the host's 100 bytes in, 108 bytes back.
constexpr size_t HOST_DATAGRAM_SIZE = 100;
constexpr size_t UNIT_DATAGRAM_SIZE = 108;
constexpr size_t HOST_COUNT_AT = 12;
constexpr size_t UNIT_MSG_ID_AT = 0, UNIT_COUNT_AT = 12, UNIT_DATA_LEN_AT = 16, UNIT_STEERING_AT = 20,
                 UNIT_BRAKE_AT = 48;
constexpr uint16_t UNIT_MSG_ID = 0x8001;
constexpr uint32_t UNIT_DATA_LEN = 88;

class TUnitPeer {
 public:
  static constexpr int KEPT_COUNTS = 100000;

  void Start(int aListenPort, int aReplyPort, std::ostream& out) {
    if (p_server) throw EZqError("unitpeer is running already");
    p_client = std::make_unique<TIdUDPClient>();
    p_client->SetHost("127.0.0.1");
    p_client->SetPort(static_cast<TIdPort>(aReplyPort));
    auto server = std::make_unique<TIdUDPServer>();
    TIdSocketHandle* binding = server->GetBindings().Add();
    binding->SetIP("127.0.0.1");
    binding->SetPort(static_cast<TIdPort>(aListenPort));
    server->SetThreadedEvent(true);
    server->OnUDPRead = [this](TIdUDPListenerThread*, const TIdBytes& data, TIdSocketHandle*) { Answer(data); };
    server->SetActive(true);  // a port in use raises here, nothing kept
    p_server = std::move(server);
    out << "unitpeer: listening on 127.0.0.1:" << aListenPort << ", answering to 127.0.0.1:" << aReplyPort << "\n";
  }
  void Set(float* aField, float aValue, const char* aName, std::ostream& out) {
    {
      std::lock_guard lock(p_mutex);
      *aField = aValue;
    }
    out << "unitpeer: " << aName << " " << aValue << "\n";
  }
  float* Angle() { return &p_angle; }
  float* Stroke() { return &p_stroke; }
  // Reports the Nth datagram since the start, so the tour reads the same
  // however many more have come meanwhile.
  void Wait(int aCount, std::ostream& out) {
    Running();
    if (aCount < 1 || aCount > KEPT_COUNTS) throw EZqUsage("a datagram count of 1 to " + std::to_string(KEPT_COUNTS));
    std::unique_lock lock(p_mutex);
    p_arrived.wait_for(lock, std::chrono::seconds(5), [&] { return p_datagrams >= aCount; });
    if (p_datagrams < aCount) {
      out << "unitpeer: " << p_datagrams << " datagram(s) only\n";
      return;
    }
    out << "unitpeer: " << aCount << " datagram(s), last count " << p_counts[static_cast<size_t>(aCount - 1)] << "\n";
  }
  void Stop(std::ostream& out) {
    Running();
    p_server->SetActive(false);
    p_server.reset();
    p_client.reset();
    out << "unitpeer: stopped\n";
    p_datagrams = 0;
    p_counts.clear();
  }
  ~TUnitPeer() {
    if (p_server) p_server->SetActive(false);
  }

 private:
  void Running() const {
    if (!p_server) throw EZqError("unitpeer is not running");
  }
  // Listener thread.
  void Answer(const TIdBytes& aData) {
    if (aData.size() != HOST_DATAGRAM_SIZE) return;
    TIdBytes reply(UNIT_DATAGRAM_SIZE, 0);
    const uint32_t count = ZqGetLE<uint32_t>(&aData[HOST_COUNT_AT]);
    {
      std::lock_guard lock(p_mutex);
      ++p_datagrams;
      if (p_counts.size() < static_cast<size_t>(KEPT_COUNTS)) p_counts.push_back(count);
      ZqPutLE(&reply[UNIT_MSG_ID_AT], UNIT_MSG_ID);
      ZqPutLE(&reply[UNIT_COUNT_AT], count);
      ZqPutLE(&reply[UNIT_DATA_LEN_AT], UNIT_DATA_LEN);
      ZqPutLE(&reply[UNIT_STEERING_AT], p_angle);
      ZqPutLE(&reply[UNIT_BRAKE_AT], p_stroke);
    }
    p_arrived.notify_all();
    try {
      p_client->SendBuffer(reply);
    } catch (const std::exception&) {
      // Nobody listens yet: the next datagram brings the next answer.
    }
  }

  std::mutex p_mutex;
  std::condition_variable p_arrived;
  int p_datagrams = 0;
  std::vector<uint32_t> p_counts;  // of the first datagrams, for wait
  float p_angle = 0;   // radians
  float p_stroke = 0;  // metres
  std::unique_ptr<TIdUDPClient> p_client;
  std::unique_ptr<TIdUDPServer> p_server;  // last, so its listener never finds the rest gone
};

int PortOf(TArgs& a, const char* aWhat) {
  const int port = a.Int(aWhat);
  if (port < 1 || port > 65535) throw EZqUsage("bad port " + std::to_string(port));
  return port;
}

}  // namespace

void TZqTour::AddUnitPeerCommands() {
  auto peer = std::make_shared<TUnitPeer>();
  Add("unitpeer", "unitpeer start SENDPORT RECVPORT | angle RAD | stroke M | wait N | stop",
      [peer](TArgs& a, std::ostream& out) {
        const size_t which = a.OneOf("unitpeer command", {"start", "angle", "stroke", "wait", "stop"});
        switch (which) {
          case 0: {
            const int listen = PortOf(a, "send port");
            const int reply = PortOf(a, "receive port");
            a.Done();
            peer->Start(listen, reply, out);
            break;
          }
          case 1:
          case 2: {
            const bool angle = which == 1;
            const double value = a.Number(angle ? "angle" : "stroke");
            a.Done();
            peer->Set(angle ? peer->Angle() : peer->Stroke(), static_cast<float>(value), angle ? "angle" : "stroke",
                      out);
            break;
          }
          case 3: {
            const int count = a.Int("datagram count");
            a.Done();
            peer->Wait(count, out);
            break;
          }
          default:
            a.Done();
            peer->Stop(out);
        }
      });
  Add("uservar", "uservar N", [this](TArgs& a, std::ostream& out) {
    const int number = a.Int("user variable");
    a.Done();
    out << "user variable " << number << " = " << p_host.GetUserVariable(number) << "\n";
  });
}
