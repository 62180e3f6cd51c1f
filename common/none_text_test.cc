/*
 * Checks texts that count as missing, and near misses such as "NA" and "Nullarbor" that must not.
 */
#include "common/none_text.h"

#include <gtest/gtest.h>

TEST(NoneText, WhatMeansNothing) {
  for (const std::string_view none : {"", " ", "\t\n", "N/A", "n/a", " N/A ", "N/a", "null", "NULL"})
    EXPECT_TRUE(quor_text_is_none(none)) << "'" << none << "'";
  for (const std::string_view some : {"NA", "None", "N/A Story", "0", "-", "Nullarbor", "Ná"})
    EXPECT_FALSE(quor_text_is_none(some)) << "'" << some << "'";
}
