// PLACEHOLDER until the XML model lands.
