#include "CommandScanner.h"

// Placeholder until the scanner lands.
QStringList CommandScanner::defaultDirectories() { return {}; }

ScanResult CommandScanner::scan(const QStringList&, bool, const ScanLimits&, const Progress&, std::stop_token) {
    return {};
}
