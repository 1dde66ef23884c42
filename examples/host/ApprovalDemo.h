#pragma once

// Asks for a test push through the facade, hands its id over as a push would,
// answers it, sends a decision, registers a test Okta user and runs account
// authentication, printing each outcome. False when a step did not reach the service.
bool runApprovalDemo();
