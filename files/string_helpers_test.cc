// PLACEHOLDER: no tests yet.
