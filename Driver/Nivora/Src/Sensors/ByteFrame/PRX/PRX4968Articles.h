// The article numbers of the PRX4968 sensors, by which a PRX4968 in its
// PRX4964 compatibility mode is told from a PRX4964. The maker's product
// numbers are configuration: the table is empty until it is filled.
#pragma once

#include "Platform/XJTypes.h"

#include <vector>

void SetPRX4968CompatibilityArticles(const std::vector<int32>& articles);
std::vector<int32> PRX4968CompatibilityArticles();
bool IsPRX4968CompatibilityArticle(int32 article);
