namespace corvane::nsc {}
