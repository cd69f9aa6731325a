#pragma once
// Quicksort of a doubly linked list by relinking its nodes: node data never moves
// and nothing is allocated. Generic over the node type so that the item list above
// this library (and any other linked list) can use it: a Node has the members
// `Node* previous` and `Node* next`, the first node has no previous and the last no
// next. The sort is not stable: equal nodes may end up in any order.

namespace list_sort_detail {

// Exchanges the places of a and b, a somewhere before b. head and tail follow when
// either was at an end.
template <class Node>
void ExchangeNodes(Node*& head, Node*& tail, Node* a, Node* b)
{
    Node* beforeA = a->previous;
    Node* afterB = b->next;
    if (a->next == b) {
        b->previous = beforeA;
        b->next = a;
        a->previous = b;
        a->next = afterB;
    } else {
        Node* afterA = a->next;
        Node* beforeB = b->previous;
        b->previous = beforeA;
        b->next = afterA;
        afterA->previous = b;
        a->previous = beforeB;
        a->next = afterB;
        beforeB->next = a;
    }
    if (beforeA != nullptr)
        beforeA->next = b;
    else
        head = b;
    if (afterB != nullptr)
        afterB->previous = a;
    else
        tail = a;
}

// Sorts the part of the list from first to last (first before or at last).
template <class Node, class Compare>
void SortRange(Node*& head, Node*& tail, Node* first, Node* last, Compare& compare)
{
    while (first != last) {
        // The middle node, found by walking in from both ends: sorted and reversed
        // input then split evenly.
        Node* pivot = first;
        for (Node* back = last; pivot != back;) {
            pivot = pivot->next;
            if (pivot == back)
                break;
            back = back->previous;
        }

        Node* left = first;
        Node* right = last;
        for (;;) {
            while (left != right && compare(left, pivot) < 0)
                left = left->next;
            while (right != left && compare(right, pivot) > 0)
                right = right->previous;
            if (left == right)
                break;
            ExchangeNodes(head, tail, left, right);
            if (first == left)
                first = right;
            if (last == right)
                last = left;
            // right now stands where left stood and the other way round.
            Node* movedLeft = left;
            left = right->next;
            right = movedLeft;
        }

        // Everything before the meeting node compares at most equal to the pivot,
        // the meeting node and everything behind it at least equal.
        Node* middle = left;
        if (middle == first) {
            // Only a compare that contradicts itself (the pivot unequal to itself)
            // gets here; stepping on keeps the sort from running for ever.
            first = first->next;
            continue;
        }
        Node* leftEnd = middle->previous;
        if (leftEnd != first)
            SortRange(head, tail, first, leftEnd, compare);
        if (middle == last)
            return;
        first = middle;
    }
}

}  // namespace list_sort_detail

// Sorts the whole list between head and tail; compare(node, pivot) answers negative,
// zero or positive. head and tail are updated as nodes are relinked.
template <class Node, class Compare>
void QuickSortLinkedList(Node*& head, Node*& tail, Compare compare)
{
    if (head == nullptr || head == tail)
        return;
    list_sort_detail::SortRange(head, tail, head, tail, compare);
}
