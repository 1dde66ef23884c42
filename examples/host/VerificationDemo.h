#pragma once

#include <string>

// Fills the records from a passport page picture and a face photo as the capture
// screens would, submits a verification and then authenticates the member.
bool runVerificationDemo(const std::string& pagePicture, const std::string& facePicture);
