/*
 * Identifiers tying the document template and view to their resources and command.
 */
#pragma once
#define IDR_BENCH 700
#define IDR_BENCH_CNTR_IP 701
/* Also posted by OnInitialUpdate, so editing starts without a menu choice. */
#define ID_BENCH_EDIT 32900
