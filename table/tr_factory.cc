// PLACEHOLDER until the translation table lands.
