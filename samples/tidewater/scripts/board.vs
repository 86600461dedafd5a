# The checkers board on the tavern table: the ferryman answers.
handler press()
  @playsound("bell")
  @12081(checkers())
endhandler
