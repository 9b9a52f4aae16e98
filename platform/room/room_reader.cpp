#include "platform/room/room_reader.h"

RoomReader::RoomReader(const RoomLink& link)
    : room_(link.Room), read_(link.Read), key_(link.Key->PublicOnly()), rules_(link.Room) {}

RoomEvent RoomReader::Apply(const RoomRecord& record, bool verify) {
    const std::optional<std::string> plain = OpenStored(room_, read_, key_, record.Payload, verify);
    if (!plain) return {};
    RoomEvent event = rules_.Apply(*plain, record.Seq, record.StoredNs);
    event.Seq = record.Seq;
    // Unverified, a message that counts is vouched for by the seal's hash; one that counts for
    // nothing changes no hash, only its sender's counter, which a forgery could set past the
    // sender's next messages. Its signature says whether it keeps that.
    if (!verify && !event.Counted && event.CounterWas &&
        !OpenStored(room_, read_, key_, record.Payload, true)) {
        rules_.TakeBackCounter(event);
        return {};
    }
    return event;
}

std::vector<RoomEvent> RoomReader::Take(RoomRecord record) {
    if (caughtUp_) return {Apply(record, true)};
    const bool last = record.Pending == 0;
    backlog_.push_back(std::move(record));
    if (!last) return {};
    caughtUp_ = true;
    return CatchUp();
}

std::vector<RoomEvent> RoomReader::CatchUp() {
    const std::vector<RoomRecord> backlog = std::move(backlog_);
    backlog_.clear();
    usedSeal_ = false;
    // The latest seal whose signature verifies, looked for from the end.
    std::optional<RoomMessage> seal;
    for (auto r = backlog.rbegin(); r != backlog.rend() && !seal; ++r) {
        const std::optional<std::string> plain = OpenStored(room_, read_, key_, r->Payload, false);
        if (!plain || !plain->starts_with("seal ")) continue;
        const std::optional<RoomMessage> m = ReadRoomMessage(*plain);
        if (m && m->SealSeq < r->Seq && OpenStored(room_, read_, key_, r->Payload, true)) seal = m;
    }
    std::vector<RoomEvent> events;
    events.reserve(backlog.size());
    if (seal) {
        // Up to SEQ unverified; the running hash there must be the seal's.
        std::optional<std::string> hashAtSeal;
        for (const RoomRecord& r : backlog) {
            if (!hashAtSeal && r.Seq > seal->SealSeq) hashAtSeal = rules_.Hash();
            events.push_back(Apply(r, hashAtSeal.has_value()));
        }
        if (hashAtSeal == seal->SealHash) {
            usedSeal_ = true;
            return events;
        }
        // Forgeries among the unverified: everything again, every signature verified.
        rules_ = RoomRules(room_);
        events.clear();
    }
    for (const RoomRecord& r : backlog) events.push_back(Apply(r, true));
    return events;
}
