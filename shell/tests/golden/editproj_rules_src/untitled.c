int u;
