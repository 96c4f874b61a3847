// The SDK's feature file, the same for every backend: "# DORV camera features",
// "Model=<model>", then one "name=value" line per feature a user set holds that can be
// written (identity, network, file and user-set selection features stay out).
#pragma once

#include "GenicamNodeMap.h"

#include <string>

namespace wox {
namespace genicam {

std::string featureFileText(GenicamNodeMap& map, const std::string& model);
// Writes the file's values through the client checks, twice, so that a feature whose
// limits follow a later one still lands. WOX_E_PARAMETER for no feature file,
// WOX_E_VERSION for another model's, else the first failure of the last pass or WOX_OK.
int applyFeatureText(GenicamNodeMap& map, const std::string& text, const std::string& model);

}  // namespace genicam
}  // namespace wox
