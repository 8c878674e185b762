#pragma once
#include "platform/physics/PhysicsTypes.h"

#include <cstddef>
#include <memory>
#include <span>
#include <utility>
#include <vector>

namespace sb {

// The reusable hit buffers of one world's rays. A cast takes the buffer on top; its result gives
// it back. A cast made while an earlier result is still held (a handler of one of its hits casting
// again) therefore fills another buffer, and once the nesting has been as deep once, no cast
// allocates.
class RayBuffers {
public:
    RayBuffers();
    ~RayBuffers();
    RayBuffers(const RayBuffers&) = delete;
    RayBuffers& operator=(const RayBuffers&) = delete;

    std::vector<RaycastHit>& Take();
    void Give(std::vector<RaycastHit>& buffer);

private:
    std::vector<std::vector<RaycastHit>*> free_;
    std::vector<std::unique_ptr<std::vector<RaycastHit>>> all_;
};

// The hits of one RaycastAll, nearest first. It holds its buffer until it goes out of scope, so
// casts made meanwhile never overwrite it. Hold it for the span of a call, as a local: it must not
// outlive the world it came from, and its pointers are those of RaycastHit.
class RaycastHits {
public:
    RaycastHits() = default;
    RaycastHits(RayBuffers& owner, std::vector<RaycastHit>& hits) : owner_(&owner), hits_(&hits) {}
    RaycastHits(RaycastHits&& o) noexcept
        : owner_(std::exchange(o.owner_, nullptr)), hits_(std::exchange(o.hits_, nullptr)) {}
    RaycastHits& operator=(RaycastHits&& o) noexcept {
        if (this != &o) {
            Release();
            owner_ = std::exchange(o.owner_, nullptr);
            hits_ = std::exchange(o.hits_, nullptr);
        }
        return *this;
    }
    RaycastHits(const RaycastHits&) = delete;
    RaycastHits& operator=(const RaycastHits&) = delete;
    ~RaycastHits() { Release(); }

    std::span<const RaycastHit> Span() const {
        return hits_ ? std::span<const RaycastHit>(*hits_) : std::span<const RaycastHit>();
    }
    operator std::span<const RaycastHit>() const { return Span(); }
    const RaycastHit* begin() const { return Span().data(); }
    const RaycastHit* end() const { return Span().data() + size(); }
    size_t size() const { return hits_ ? hits_->size() : 0; }
    bool empty() const { return size() == 0; }
    const RaycastHit& operator[](size_t i) const { return (*hits_)[i]; }
    const RaycastHit& front() const { return hits_->front(); }

private:
    void Release() {
        if (owner_) owner_->Give(*hits_);
        owner_ = nullptr;
        hits_ = nullptr;
    }

    RayBuffers* owner_ = nullptr;
    std::vector<RaycastHit>* hits_ = nullptr;
};

} // namespace sb
