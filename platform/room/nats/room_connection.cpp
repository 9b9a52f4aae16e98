#include "platform/room/nats/room_connection.h"

#include <nats/nats.h>

#ifdef _WIN32
#include "platform/room/nats/system_roots.h"
#endif

#include <chrono>
#include <condition_variable>
#include <ctime>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

namespace {

constexpr int ConnectTimeoutMs = 3000;
constexpr std::int64_t PublishWaitMs = 2000;
constexpr std::int64_t ApiWaitMs = 2000;
// How often the server tells an idle reader it is still there; two missed, and the reader is
// started again.
constexpr std::int64_t ReaderHeartbeatNs = 1'000'000'000;
constexpr auto ShortestRetry = std::chrono::milliseconds(100);
constexpr auto LongestRetry = std::chrono::milliseconds(2000);

struct Outgoing {
    std::vector<std::uint8_t> Payload;
    std::string Id;
    bool DeleteStream = false;  // in place of a message: the room's end
};

// A tls:// server's certificate is checked against the authorities the system trusts: on
// Windows those of its ROOT store, which OpenSSL does not read itself. (Those it cannot read,
// or a store that cannot be opened, are not trusted, and a server they sign is refused.)
void TrustSystemRoots([[maybe_unused]] natsOptions* options) {
#ifdef _WIN32
    const std::string pem = SystemRootCertificates();
    if (!pem.empty()) natsOptions_SetCATrustedCertificates(options, pem.c_str());
#endif
}

std::string Text(natsStatus s) {
    return natsStatus_GetText(s);
}

}  // namespace

std::string RoomStream(const std::string& room) {
    return "KEYPAINT_" + room;
}
std::string RoomSubject(const std::string& room) {
    return "keypaint.room." + room;
}
std::string PresenceSubject(const std::string& room) {
    return "keypaint.here." + room;
}

struct RoomConnection::Parts {
    std::string Room;
    Wake WakeUp;
    natsOptions* Options = nullptr;
    natsConnection* Nc = nullptr;
    jsCtx* Js = nullptr;
    natsSubscription* Reader = nullptr;
    natsSubscription* Presence = nullptr;

    mutable std::mutex Mutex;
    std::condition_variable Work;
    std::deque<Outgoing> Queue;
    std::vector<StoredMessage> Stored;
    std::vector<std::vector<std::uint8_t>> Heard;
    std::uint64_t LastSeq = 0;  // the last stream message taken in
    bool Reading = false;
    bool ReadAgain = false;  // the reader must start again after the last one seen
    bool Stop = false;
    bool Closed = false;  // the connection's last call back came
    int LiveSubs = 0;     // subscriptions that may still call back
    RoomLineState Line;
    std::thread Worker;
    std::thread Keeper;

    ~Parts() {
        {
            std::lock_guard lock(Mutex);
            Stop = true;
        }
        Work.notify_all();
        if (Worker.joinable()) Worker.join();
        if (Keeper.joinable()) Keeper.join();
        // libnats calls back on threads of its own until the connection is closed and every
        // subscription is done: these parts must outlive the last call.
        if (Nc != nullptr) {
            natsConnection_Close(Nc);
            std::unique_lock lock(Mutex);
            Work.wait_for(lock, std::chrono::seconds(5), [&] { return Closed && LiveSubs == 0; });
        }
        if (Reader != nullptr) natsSubscription_Destroy(Reader);
        if (Presence != nullptr) natsSubscription_Destroy(Presence);
        if (Js != nullptr) jsCtx_Destroy(Js);
        if (Nc != nullptr) natsConnection_Destroy(Nc);
        if (Options != nullptr) natsOptions_Destroy(Options);
    }

    static void OnClosed(natsConnection*, void* closure) {
        auto& p = *static_cast<Parts*>(closure);
        std::lock_guard lock(p.Mutex);
        p.Closed = true;
        p.Work.notify_all();
    }

    // A subscription will call back no more.
    static void OnSubscriptionDone(void* closure) {
        auto& p = *static_cast<Parts*>(closure);
        std::lock_guard lock(p.Mutex);
        --p.LiveSubs;
        p.Work.notify_all();
    }
    void Track(natsSubscription* sub) {
        if (natsSubscription_SetOnCompleteCB(sub, &Parts::OnSubscriptionDone, this) != NATS_OK)
            return;
        std::lock_guard lock(Mutex);
        ++LiveSubs;
    }

    static void OnStored(natsConnection*, natsSubscription*, natsMsg* msg, void* closure) {
        auto& p = *static_cast<Parts*>(closure);
        jsMsgMetaData* meta = nullptr;
        if (natsMsg_GetMetaData(&meta, msg) == NATS_OK) {
            const auto* data = reinterpret_cast<const std::uint8_t*>(natsMsg_GetData(msg));
            const int size = natsMsg_GetDataLength(msg);
            bool fresh = false;
            {
                std::lock_guard lock(p.Mutex);
                // A reader started again may bring again what the last one brought.
                if (meta->Sequence.Stream > p.LastSeq) {
                    p.LastSeq = meta->Sequence.Stream;
                    p.Stored.push_back({meta->Sequence.Stream, meta->Timestamp,
                                        std::vector<std::uint8_t>(data, data + size),
                                        meta->NumPending});
                    fresh = true;
                }
            }
            jsMsgMetaData_Destroy(meta);
            if (fresh) p.WakeUp();
        }
        natsMsg_Destroy(msg);
    }

    static void OnPresence(natsConnection*, natsSubscription*, natsMsg* msg, void* closure) {
        auto& p = *static_cast<Parts*>(closure);
        const auto* data = reinterpret_cast<const std::uint8_t*>(natsMsg_GetData(msg));
        const int size = natsMsg_GetDataLength(msg);
        {
            std::lock_guard lock(p.Mutex);
            if (p.Heard.size() < 10'000) p.Heard.emplace_back(data, data + size);
        }
        natsMsg_Destroy(msg);
        p.WakeUp();
    }

    static void OnDisconnected(natsConnection*, void* closure) {
        auto& p = *static_cast<Parts*>(closure);
        {
            std::lock_guard lock(p.Mutex);
            p.Line.Reconnecting = true;
        }
        p.WakeUp();
    }

    static void OnReconnected(natsConnection*, void* closure) {
        auto& p = *static_cast<Parts*>(closure);
        {
            std::lock_guard lock(p.Mutex);
            p.Line.Reconnecting = false;
            // The server may have restarted, and its consumer with it: read on from the last
            // message seen.
            if (p.Reading) p.ReadAgain = true;
        }
        p.Work.notify_all();
        p.WakeUp();
    }

    // The server's heartbeats to the reader stopped: its consumer went with a server of the
    // cluster (while this connection stayed up). Read on from the last message seen.
    static void OnError(natsConnection*, natsSubscription*, natsStatus err, void* closure) {
        auto& p = *static_cast<Parts*>(closure);
        if (err != NATS_MISSED_HEARTBEAT) return;
        {
            std::lock_guard lock(p.Mutex);
            if (p.Reading) p.ReadAgain = true;
        }
        p.Work.notify_all();
    }

    // Starts the reader after the last message seen; false when the server would not.
    bool Subscribe() {
        std::uint64_t from = 0;
        {
            std::lock_guard lock(Mutex);
            from = LastSeq + 1;
        }
        // The old reader's consumer is left to the server, which forgets it once idle: asking
        // to delete it would wait on a server that may be gone.
        if (Reader != nullptr) {
            natsSubscription_Destroy(Reader);
            Reader = nullptr;
        }
        const std::string stream = RoomStream(Room);
        jsSubOptions so;
        jsSubOptions_Init(&so);
        so.Stream = stream.c_str();
        so.Ordered = true;
        so.Config.DeliverPolicy = js_DeliverByStartSequence;
        so.Config.OptStartSeq = from;
        so.Config.Heartbeat = ReaderHeartbeatNs;
        jsErrCode jerr = static_cast<jsErrCode>(0);
        const natsStatus s = js_Subscribe(&Reader, Js, RoomSubject(Room).c_str(), &Parts::OnStored,
                                          this, nullptr, &so, &jerr);
        if (s == NATS_OK) {
            Track(Reader);
            // The most a reader holds before the server waits: a room's worth of keys.
            natsSubscription_SetPendingLimits(Reader, 1'000'000, 1 << 30);
            return true;
        }
        Reader = nullptr;
        if (jerr == JSStreamNotFoundErr || s == NATS_NOT_FOUND) {
            std::lock_guard lock(Mutex);
            Line.Gone = true;
        }
        return false;
    }

    // Sends one queued message; false when it must be tried again later.
    bool Send(const Outgoing& out) {
        jsErrCode jerr = static_cast<jsErrCode>(0);
        if (out.DeleteStream) {
            const natsStatus s = js_DeleteStream(Js, RoomStream(Room).c_str(), nullptr, &jerr);
            return s == NATS_OK || jerr == JSStreamNotFoundErr;
        }
        natsMsg* msg = nullptr;
        if (natsMsg_Create(&msg, RoomSubject(Room).c_str(), nullptr,
                           reinterpret_cast<const char*>(out.Payload.data()),
                           static_cast<int>(out.Payload.size())) != NATS_OK)
            return false;
        natsMsgHeader_Set(msg, "Nats-Msg-Id", out.Id.c_str());
        jsPubOptions po;
        jsPubOptions_Init(&po);
        po.MaxWait = PublishWaitMs;
        jsPubAck* ack = nullptr;
        const natsStatus s = js_PublishMsg(&ack, Js, msg, &po, &jerr);
        natsMsg_Destroy(msg);
        if (ack != nullptr) jsPubAck_Destroy(ack);
        if (s == NATS_OK) return true;
        if (jerr == static_cast<jsErrCode>(0)) return false;  // no answer: send it again
        std::lock_guard lock(Mutex);
        // Refused for the room's limits, or the room is gone: it would never be taken.
        if (jerr == JSStreamStoreFailedErr || jerr == JSStreamMessageExceedsMaximumErr) {
            Line.Full = true;
            return true;
        }
        if (jerr == JSStreamNotFoundErr) {
            Line.Gone = true;
            return true;
        }
        // Anything else (a cluster choosing its leader again, a server short of room for a
        // while) passes: the same message, with the same id, goes again after a while.
        Line.Problem = "the room server answered a message with: " + Text(s) + " (" +
                       std::to_string(static_cast<int>(jerr)) + "); sending it again";
        return false;
    }

    // The publisher: the queue in order, each message until the server has it.
    void Run() {
        auto retry = ShortestRetry;
        std::unique_lock lock(Mutex);
        for (;;) {
            Work.wait(lock, [&] { return Stop || !Queue.empty(); });
            if (Stop) return;
            const Outgoing out = Queue.front();
            lock.unlock();
            const bool sent = Send(out);
            WakeUp();
            lock.lock();
            if (sent) {
                Queue.pop_front();
                retry = ShortestRetry;
                continue;
            }
            // Back off, doubling, until the server answers again.
            Work.wait_for(lock, retry, [&] { return Stop; });
            retry = std::min(retry * 2, LongestRetry);
        }
    }

    // The reader's keeper: starts it again after a reconnect, apart from the publisher, so
    // neither waits for the other while a cluster chooses its leaders again.
    void RunReader() {
        auto retry = ShortestRetry;
        std::unique_lock lock(Mutex);
        for (;;) {
            Work.wait(lock, [&] { return Stop || ReadAgain; });
            if (Stop) return;
            ReadAgain = false;
            lock.unlock();
            const bool started = Subscribe();
            WakeUp();
            lock.lock();
            if (started || Line.Gone) {
                retry = ShortestRetry;
                continue;
            }
            ReadAgain = true;
            Work.wait_for(lock, retry, [&] { return Stop; });
            retry = std::min(retry * 2, LongestRetry);
        }
    }
};

RoomConnection::RoomConnection(std::unique_ptr<Parts> parts) : parts_(std::move(parts)) {}
RoomConnection::~RoomConnection() = default;

std::unique_ptr<RoomConnection> RoomConnection::Connect(const std::vector<std::string>& servers,
                                                        const std::string& room, Wake wake,
                                                        std::string& problem) {
    auto p = std::make_unique<Parts>();
    p->Room = room;
    p->WakeUp = std::move(wake);
    std::vector<const char*> urls;
    for (const std::string& s : servers) urls.push_back(s.c_str());
    natsStatus s = natsOptions_Create(&p->Options);
    if (s == NATS_OK)
        s = natsOptions_SetServers(p->Options, urls.data(), static_cast<int>(urls.size()));
    if (s == NATS_OK) TrustSystemRoots(p->Options);
    if (s == NATS_OK) s = natsOptions_SetTimeout(p->Options, ConnectTimeoutMs);
    // Reconnect for ever, with back-off; the status says "reconnecting…" meanwhile.
    if (s == NATS_OK) s = natsOptions_SetMaxReconnect(p->Options, -1);
    if (s == NATS_OK) s = natsOptions_SetReconnectWait(p->Options, 250);
    if (s == NATS_OK) s = natsOptions_SetReconnectJitter(p->Options, 100, 500);
    if (s == NATS_OK) s = natsOptions_SetPingInterval(p->Options, 5000);
    if (s == NATS_OK) s = natsOptions_SetMaxPingsOut(p->Options, 2);
    if (s == NATS_OK) s = natsOptions_SetReconnectBufSize(p->Options, 16 << 20);
    if (s == NATS_OK)
        s = natsOptions_SetDisconnectedCB(p->Options, &Parts::OnDisconnected, p.get());
    if (s == NATS_OK) s = natsOptions_SetReconnectedCB(p->Options, &Parts::OnReconnected, p.get());
    if (s == NATS_OK) s = natsOptions_SetErrorHandler(p->Options, &Parts::OnError, p.get());
    if (s == NATS_OK) s = natsOptions_SetClosedCB(p->Options, &Parts::OnClosed, p.get());
    if (s == NATS_OK) s = natsConnection_Connect(&p->Nc, p->Options);
    jsOptions jo;
    jsOptions_Init(&jo);
    jo.Wait = ApiWaitMs;
    if (s == NATS_OK) s = natsConnection_JetStream(&p->Js, p->Nc, &jo);
    if (s == NATS_OK)
        s = natsConnection_Subscribe(&p->Presence, p->Nc, PresenceSubject(room).c_str(),
                                     &Parts::OnPresence, p.get());
    if (s != NATS_OK) {
        problem = "cannot reach the room server: " + Text(s);
        if (p->Nc == nullptr) p->Closed = true;  // nothing of it will call back
        return nullptr;
    }
    p->Track(p->Presence);
    Parts* raw = p.get();
    p->Worker = std::thread([raw] { raw->Run(); });
    p->Keeper = std::thread([raw] { raw->RunReader(); });
    return std::unique_ptr<RoomConnection>(new RoomConnection(std::move(p)));
}

std::string RoomConnection::CreateStream(std::int64_t maxMessages) {
    Parts& p = *parts_;
    const std::string name = RoomStream(p.Room);
    const std::string subject = RoomSubject(p.Room);
    const char* subjects[] = {subject.c_str()};
    jsStreamConfig config;
    jsStreamConfig_Init(&config);
    config.Name = name.c_str();
    config.Subjects = subjects;
    config.SubjectsLen = 1;
    config.Storage = js_FileStorage;
    config.MaxMsgSize = 65536;
    config.MaxBytes = RoomMaxBytes;
    config.MaxMsgs = maxMessages;
    config.Discard = js_DiscardNew;
    config.Duplicates = RoomDuplicateWindowNs;
    jsErrCode jerr = static_cast<jsErrCode>(0);
    natsStatus s = NATS_ERR;
    // Three copies where the server is a cluster of three or more, else the one.
    for (const int replicas : {3, 1}) {
        config.Replicas = replicas;
        jsStreamInfo* info = nullptr;
        s = js_AddStream(&info, p.Js, &config, nullptr, &jerr);
        if (info != nullptr) jsStreamInfo_Destroy(info);
        if (s == NATS_OK) return {};
    }
    return "the room server would not make the room: " + Text(s) + " (" +
           std::to_string(static_cast<int>(jerr)) + ")";
}

void RoomConnection::StartReading() {
    Parts& p = *parts_;
    {
        std::lock_guard lock(p.Mutex);
        p.Reading = true;
        p.ReadAgain = true;
    }
    p.Work.notify_all();
}

void RoomConnection::Publish(std::vector<std::uint8_t> payload, std::string messageId) {
    Parts& p = *parts_;
    {
        std::lock_guard lock(p.Mutex);
        p.Queue.push_back({std::move(payload), std::move(messageId), false});
    }
    p.Work.notify_all();
}

void RoomConnection::DeleteStreamWhenSent() {
    Parts& p = *parts_;
    {
        std::lock_guard lock(p.Mutex);
        p.Queue.push_back({{}, {}, true});
    }
    p.Work.notify_all();
}

void RoomConnection::PublishPresence(const std::vector<std::uint8_t>& payload) {
    natsConnection_Publish(parts_->Nc, PresenceSubject(parts_->Room).c_str(), payload.data(),
                           static_cast<int>(payload.size()));
}

std::vector<StoredMessage> RoomConnection::TakeStored() {
    std::lock_guard lock(parts_->Mutex);
    return std::exchange(parts_->Stored, {});
}

std::vector<std::vector<std::uint8_t>> RoomConnection::TakePresence() {
    std::lock_guard lock(parts_->Mutex);
    return std::exchange(parts_->Heard, {});
}

RoomLineState RoomConnection::State() const {
    std::lock_guard lock(parts_->Mutex);
    return parts_->Line;
}

std::size_t RoomConnection::Queued() const {
    std::lock_guard lock(parts_->Mutex);
    return parts_->Queue.size();
}

bool EndIdleRooms(const std::vector<std::string>& servers, int days, std::string& report) {
    natsOptions* options = nullptr;
    natsConnection* nc = nullptr;
    jsCtx* js = nullptr;
    std::vector<const char*> urls;
    for (const std::string& s : servers) urls.push_back(s.c_str());
    natsStatus s = natsOptions_Create(&options);
    if (s == NATS_OK)
        s = natsOptions_SetServers(options, urls.data(), static_cast<int>(urls.size()));
    if (s == NATS_OK) TrustSystemRoots(options);
    if (s == NATS_OK) s = natsConnection_Connect(&nc, options);
    if (s == NATS_OK) s = natsConnection_JetStream(&js, nc, nullptr);
    jsStreamInfoList* list = nullptr;
    jsErrCode jerr = static_cast<jsErrCode>(0);
    if (s == NATS_OK) s = js_Streams(&list, js, nullptr, &jerr);
    bool ok = s == NATS_OK || s == NATS_NOT_FOUND;
    if (!ok) report = "cannot list the rooms: " + Text(s) + "\n";
    const std::int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                                 std::chrono::system_clock::now().time_since_epoch())
                                 .count();
    const std::int64_t idle = std::int64_t{days} * 86'400 * 1'000'000'000;
    for (int i = 0; list != nullptr && i < list->Count; ++i) {
        const jsStreamInfo* info = list->List[i];
        const std::string name = info->Config->Name;
        if (name.rfind("KEYPAINT_", 0) != 0) continue;
        // A room with no message yet counts from when it was made.
        const std::int64_t last = info->State.Msgs > 0 ? info->State.LastTime : info->Created;
        if (now - last < idle) continue;
        const natsStatus d = js_DeleteStream(js, name.c_str(), nullptr, &jerr);
        report += (d == NATS_OK ? "ended idle room " : "could not end idle room ") + name + "\n";
    }
    if (list != nullptr) jsStreamInfoList_Destroy(list);
    if (js != nullptr) jsCtx_Destroy(js);
    if (nc != nullptr) natsConnection_Destroy(nc);
    if (options != nullptr) natsOptions_Destroy(options);
    return ok;
}
