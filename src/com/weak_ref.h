// A way to a part of a COM object, for those who may outlive the object and must not keep it alive.
#pragma once

#include "com/root.h"

#include <memory>

template <class Part>
class CWeakRef {
public:
    CWeakRef() = default;
    CWeakRef(std::shared_ptr<CBackLink> link, Part& part) : m_link(std::move(link)), m_part(&part) {}

    // Null when the object is gone. Otherwise the object lives for as long as the result does.
    std::shared_ptr<Part> Lock() const
    {
        const ComPtr<CComRoot> owner = m_link ? m_link->Follow() : nullptr;
        return owner ? std::shared_ptr<Part>(m_part, [owner](Part*) {}) : nullptr;
    }

private:
    std::shared_ptr<CBackLink> m_link;
    Part* m_part = nullptr;
};

// A member of the object whose parts are referred to.
class CWeakRefSource {
public:
    explicit CWeakRefSource(CComRoot& owner) : m_link(std::make_shared<CBackLink>(owner)) {}
    CWeakRefSource(const CWeakRefSource&) = delete;
    CWeakRefSource& operator=(const CWeakRefSource&) = delete;
    ~CWeakRefSource() { m_link->Cut(); }

    template <class Part>
    CWeakRef<Part> To(Part& part) const
    {
        return {m_link, part};
    }

private:
    std::shared_ptr<CBackLink> m_link;
};
