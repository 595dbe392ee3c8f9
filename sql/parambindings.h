#pragma once

// What the placeholders of a prepared statement are bound to, by 0-based index, until the
// statement runs: a copy of a value, or the caller's variable, read at every run.

#include "sql/value.h"

#include <map>

namespace sql {

class ParamBindings {
public:
    // Replaces the index's binding; none binds NULL.
    void Set(unsigned index, const Value* value)
    {
        Binding binding;
        if (value)
            binding.value = *value;
        m_bindings[index] = binding;
    }
    void SetRef(unsigned index, const ValueRef* ref)
    {
        Binding binding;
        binding.isRef = true;
        if (ref)
            binding.ref = *ref;
        m_bindings[index] = binding;
    }
    void Clear() { m_bindings.clear(); }
    // The indexes bound.
    std::size_t Count() const { return m_bindings.size(); }

    // visit(index, value) for each bound index in index order, a reference read now.
    template <class Visit>
    void ForEach(Visit visit) const
    {
        for (const auto& entry : m_bindings)
            visit(entry.first, entry.second.isRef ? entry.second.ref.Read() : entry.second.value);
    }

private:
    struct Binding {
        bool isRef = false;
        Value value;
        ValueRef ref;
    };

    std::map<unsigned, Binding> m_bindings;
};

} // namespace sql
