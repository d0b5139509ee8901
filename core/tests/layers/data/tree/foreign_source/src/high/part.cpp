void high_part() {}
