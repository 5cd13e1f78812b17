// The parameters of a list of parameters (a module's own parameter list), in list order. The
// list may own its parameters or only point at them; it must outlive the iterator.
#pragma once

#include <memory>
#include <vector>

#include "document/generic_parameter.h"
#include "document/iterator.h"

class it_parameter_list : public GenericIterator<generic_parameter> {
public:
    explicit it_parameter_list(const std::vector<generic_parameter*>& list) : raw_(&list) {}
    explicit it_parameter_list(const std::vector<std::unique_ptr<generic_parameter>>& list)
        : owned_(&list) {}

    void first() override { position_ = 0; }
    void next() override {
        if (position_ < size())
            ++position_;
    }
    bool is_done() const override { return position_ >= size(); }
    generic_parameter* current() override {
        if (is_done())
            return nullptr;
        return raw_ != nullptr ? (*raw_)[position_] : (*owned_)[position_].get();
    }

private:
    size_t size() const { return raw_ != nullptr ? raw_->size() : owned_->size(); }

    const std::vector<generic_parameter*>* raw_ = nullptr;
    const std::vector<std::unique_ptr<generic_parameter>>* owned_ = nullptr;
    size_t position_ = SIZE_MAX;  // unpositioned until first()
};
