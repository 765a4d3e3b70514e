#pragma once
// Models on the heap for the tests: a model's arrays take 5.6 MB, too much for a test thread's
// stack.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>

#include "model/LatticeModel.h"

namespace quorlith::testing {

/// A new Model (LatticeModel or a test's subclass of it) on the heap, without a lattice.
template <class Model = LatticeModel>
std::unique_ptr<Model> heapModel() {
    return std::make_unique<Model>();
}

/// A new Model on the heap, set up by `build(model, args...)` (a sample system's builder, say).
template <class Model = LatticeModel, class Build, class... Args>
std::unique_ptr<Model> heapModel(Build&& build, Args&&... args) {
    auto model = std::make_unique<Model>();
    std::invoke(std::forward<Build>(build), *model, std::forward<Args>(args)...);
    return model;
}

/// A test with a fresh Model of its own on the heap, `m`, for each test case.
template <class Model = LatticeModel>
class HeapModelTest : public ::testing::Test {
private:
    std::unique_ptr<Model> owned_ = heapModel<Model>();

protected:
    Model& m = *owned_;
};

}  // namespace quorlith::testing
