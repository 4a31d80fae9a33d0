#pragma once

// Provided by the root for the agent screens; the server offers it no operations yet.
class AgentPromptApi {
};
