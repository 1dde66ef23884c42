#pragma once

// Marks what the shared library exports: the kit builds with hidden visibility,
// so a public class or function carries QUELLORA_API and nothing else is seen.
#define QUELLORA_API __attribute__((visibility("default")))
