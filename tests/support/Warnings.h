#pragma once

namespace velmora::test {

// Makes every Qt warning of the running test function a failure, except the few known to be
// harmless (listed with their reasons in Warnings.cpp). Call it in init() and initTestCase().
void failOnUnexpectedWarnings();

} // namespace velmora::test
