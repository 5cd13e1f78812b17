// Small archived classes for the archive tests: a node that owns children and refers to one
// other node, a class of another family, and a versionable class.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/archive.h"

namespace vl::archive_test {

// Counts live objects so that tests can see that a failed load leaves none behind.
inline int& live_objects() {
    static int count = 0;
    return count;
}

class Counted : public CObject {
public:
    Counted() { ++live_objects(); }
    Counted(const Counted&) = delete;
    ~Counted() override { --live_objects(); }
};

// Record: int32 value, text name, owned children (object list), one reference.
class TestNode : public Counted {
public:
    static const ArchiveClass& archive_class() {
        static const ArchiveClass record("TestNode", 1, SchemaRule::exact,
                                         &CObject::archive_class(), archive_factory<TestNode>());
        return record;
    }
    const ArchiveClass& GetRuntimeClass() const override { return archive_class(); }
    void Serialize(Archive& ar) override {
        ar.io(value);
        ar.io(name);
        if (ar.is_storing()) {
            ar.write_object_list(children);
            ar.write_object(link);
        } else {
            children = ar.read_owned_list<TestNode>();
            link = ar.read_reference<TestNode>();
        }
    }

    TestNode* add_child(int32_t child_value, std::string child_name = {}) {
        children.push_back(std::make_unique<TestNode>());
        children.back()->value = child_value;
        children.back()->name = std::move(child_name);
        return children.back().get();
    }

    int32_t value = 0;
    std::string name;
    std::vector<std::unique_ptr<TestNode>> children;
    TestNode* link = nullptr;  // not owned
};

// A node subclass: readable wherever a TestNode is asked for. Adds a double.
class TestLeaf : public TestNode {
public:
    static const ArchiveClass& archive_class() {
        static const ArchiveClass record("TestLeaf", 1, SchemaRule::exact,
                                         &TestNode::archive_class(), archive_factory<TestLeaf>());
        return record;
    }
    const ArchiveClass& GetRuntimeClass() const override { return archive_class(); }
    void Serialize(Archive& ar) override {
        TestNode::Serialize(ar);
        ar.io(weight);
    }

    double weight = 0;
};

// Versionable, schema 7: records the schema the file gave it. Holds one 16-bit field.
class TestVersioned : public Counted {
public:
    static const ArchiveClass& archive_class() {
        static const ArchiveClass record("TestVersioned", 7, SchemaRule::versionable,
                                         &CObject::archive_class(),
                                         archive_factory<TestVersioned>());
        return record;
    }
    const ArchiveClass& GetRuntimeClass() const override { return archive_class(); }
    void Serialize(Archive& ar) override {
        seen_schema = ar.object_schema();
        ar.io(level);
    }

    uint16_t seen_schema = 0;
    int16_t level = 0;
};

// Another family: never a TestNode. Holds a text array and a block of bytes.
class TestOther : public Counted {
public:
    static const ArchiveClass& archive_class() {
        static const ArchiveClass record("TestOther", 1, SchemaRule::exact,
                                         &CObject::archive_class(), archive_factory<TestOther>());
        return record;
    }
    const ArchiveClass& GetRuntimeClass() const override { return archive_class(); }
    void Serialize(Archive& ar) override {
        if (ar.is_storing()) {
            ar.write_text_array(texts);
            ar.write_u32(static_cast<uint32_t>(block.size()));
            ar.write_bytes(block.data(), block.size());
        } else {
            texts = ar.read_text_array();
            const uint32_t size = ar.read_u32();
            block = ar.read_block(size);
        }
    }

    std::vector<std::string> texts;
    std::vector<uint8_t> block;
};

inline const ArchiveClassRegistry& test_classes() {
    static const ArchiveClassRegistry registry = [] {
        ArchiveClassRegistry r;
        r.add(TestNode::archive_class());
        r.add(TestLeaf::archive_class());
        r.add(TestVersioned::archive_class());
        r.add(TestOther::archive_class());
        return r;
    }();
    return registry;
}

inline std::vector<uint8_t> bytes_of(std::initializer_list<int> values) {
    std::vector<uint8_t> bytes;
    for (int v : values)
        bytes.push_back(static_cast<uint8_t>(v));
    return bytes;
}

// What a storing archive holds so far, as a vector to compare.
inline std::vector<uint8_t> written(const Archive& ar) {
    const std::span<const uint8_t> bytes = ar.bytes();
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

inline void append_bytes(std::vector<uint8_t>& to, std::initializer_list<int> values) {
    for (int v : values)
        to.push_back(static_cast<uint8_t>(v));
}

inline void append_text(std::vector<uint8_t>& to, std::string_view text) {
    to.insert(to.end(), text.begin(), text.end());
}

}  // namespace vl::archive_test
