#pragma once

// The process's limit on open descriptors (files, sockets, pipes).

// Raises the soft limit to the hard limit, so that many connections fit; returns the soft
// limit in force afterwards. Called once at start.
int raiseDescriptorLimit();
// The soft limit in force now.
int descriptorLimit();
